/*
 * Feeds tables of awkward text to the functions that make names and JSON fit to print, and
 * compares the exact result. The width tests matter to the others: shortening counts terminal
 * cells, not bytes or characters, so it builds on the same measure.
 */
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/drive_view.h"

namespace quarvelin {
namespace {

TEST(SafeText, WhatATerminalOrAMonitoringCoreWouldActOnBecomesAQuestionMark) {
  // A valid but unwanted character gives one question mark however many bytes it has, while
  // malformed UTF-8 gives one for each byte, so the three-byte surrogate becomes three. Literals
  // are split after some escapes because \x takes in every hex digit that follows: "\x9b2J" would
  // swallow the 2.
  const struct {
    std::string text;
    std::string terminal;
    // Differs from the terminal text in the pipe row alone, as a pipe ends the readable part of a
    // check's line.
    std::string monitoring;
  } cases[] = {
      {"/mnt/plain é 漢", "/mnt/plain é 漢", "/mnt/plain é 漢"},
      {"/x/pipe|x", "/x/pipe|x", "/x/pipe?x"},
      {"/a\nb\tc\x1b[31m", "/a?b?c?[31m", "/a?b?c?[31m"},
      {"/del\x7f", "/del?", "/del?"},
      {"/c1\xc2\x85\xc2\x9b"
       "2J",
       "/c1??2J", "/c1??2J"},  // U+0085, U+009B (CSI)
      {"/raw\x9b"
       "2J",
       "/raw?2J", "/raw?2J"},  // a bare C1 byte
      {"/bidi\xe2\x80\xae"
       "evil\xe2\x81\xa6"
       "x",
       "/bidi?evil?x", "/bidi?evil?x"},  // U+202E, U+2066
      {"/latin1\xe9t\xe9", "/latin1?t?", "/latin1?t?"},
      {"/cut\xe6\xbc", "/cut??", "/cut??"},                 // a sequence cut short
      {"/overlong\xc0\xaf", "/overlong??", "/overlong??"},  // "/" written in two bytes
      {"/surrogate\xed\xa0\x80", "/surrogate???", "/surrogate???"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SafeText(c.text), c.terminal) << c.text;
    EXPECT_EQ(SafeText(c.text, TextUse::kMonitoring), c.monitoring) << c.text;
    EXPECT_EQ(CellWidth(SafeText(c.text)), CellWidth(c.terminal));
  }
}

TEST(JsonWithControlsEscaped, WhatJsonLeavesRawAndATerminalActsOnBecomesAnEscape) {
  // The input is finished JSON, so an escape already in it must not be escaped twice.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a": "plain \u001b é 漢 \"q\""})", R"({"a": "plain \u001b é 漢 \"q\""})"},
      {"{\"a\": \"del\x7f c1\xc2\x85\xc2\x9b bidi\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9\"}",
       R"({"a": "del\u007f c1\u0085\u009b bidi\u202a\u202e\u2066\u2069"})"},
      {"{\n  \"a\": 1\n}", "{\n  \"a\": 1\n}"},  // the layout's line ends stay
  };
  for (const auto& [json, escaped] : cases) EXPECT_EQ(JsonWithControlsEscaped(json), escaped) << json;
}

TEST(CellWidth, WideCharactersTakeTwoCellsAndMarksNone) {
  const struct {
    std::string text;
    std::size_t cells;
  } cases[] = {
      {"", 0},      {"/mnt", 4},    {"/é", 2},        {"/e\xcc\x81", 2},  // e and a combining acute
      {"/漢字", 5}, {"/한국어", 7}, {"/ｆｕｌｌ", 9}, {"/😀", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(CellWidth(c.text), c.cells) << c.text;
}

// The dots take 3 cells and an odd cell goes to the front: width 6 leaves 3, shared 2 and 1. What
// the front cannot fill passes to the end, as in width 9.
TEST(ShortenedInTheMiddle, CountsCellsAndNeverSplitsAWideCharacter) {
  const struct {
    std::string text;
    std::size_t width;
    std::string shortened;
  } cases[] = {
      {"abcdefghij", 7, "ab...ij"},         {"ééééééééé", 6, "éé...é"}, {"abc", 3, "abc"},
      {"漢字漢字漢字漢字", 9, "漢...漢字"},  // 2 + 3 + 4 cells
      {"漢字漢字漢字漢字", 8, "漢...字"},    // a wide character that does not fit leaves a cell free
  };
  for (const auto& c : cases) {
    const std::string shortened = ShortenedInTheMiddle(c.text, c.width);
    EXPECT_EQ(shortened, c.shortened) << c.text << " in " << c.width;
    EXPECT_LE(CellWidth(shortened), c.width);
  }
}

}  // namespace
}  // namespace quarvelin
