/*
 * Checks the lookup and the editing of key=value lines in sectioned settings text. Lookup takes
 * the first section of a name and the first key in it; editing must change that same place, or a
 * value just written would not be the one read back. The tests therefore compare whole texts after
 * an edit and then read the result again. Files with lone carriage returns, NUL bytes or a
 * byte-order mark get the same treatment.
 */
#include "settings/profile_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarvelin {
namespace {

struct FindCase {
  const char* why;
  std::string text;
  std::optional<std::string> expected;  // value of "Options" / "Details"
};

// When a section name is repeated, only the first section is searched: a key that stands only in
// the second is not found. An empty value is a found value, "", and differs from nullopt. The
// length 25 keeps the text from ending at its first NUL byte.
TEST(FindProfileValue, FollowsProfileRules) {
  const FindCase cases[] = {
      {"plain", "[Options]\nDetails=1\n", "1"},
      {"names match without regard to case", "[OPTIONS]\ndetails=1\n", "1"},
      {"blanks around names and values", "  [ Options ]  \n\t Details \t=  1 \t\n", "1"},
      {"CRLF endings", "[Options]\r\nDetails=1\r\n", "1"},
      {"no newline at the end", "[Options]\nDetails=1", "1"},
      {"empty value", "[Options]\nDetails=\n", ""},
      {"first of duplicate keys", "[Options]\nDetails=1\nDetails=2\n", "1"},
      {"first of duplicate sections", "[Options]\nA=1\n[Options]\nDetails=2\n", std::nullopt},
      {"other section", "[Other]\nDetails=1\n[Options]\nDetails=2\n", "2"},
      {"key before any section", "Details=1\n[Options]\n", std::nullopt},
      {"comment line", "[Options]\n;Details=1\n", std::nullopt},
      {"indented comment", "[Options]\n   ; Details=1\nDetails=3\n", "3"},
      {"line without =", "[Options]\nDetails\nDetails=4\n", "4"},
      {"value keeps further =", "[Options]\nDetails=a=b\n", "a=b"},
      {"section ends at the next header", "[Options]\n[Next]\nDetails=1\n", std::nullopt},
      {"header without ]", "[Options\nDetails=1\n", "1"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Options]\nDetails=1\n", "1"},
      {"NUL bytes elsewhere", std::string("[Options]\nX=\0\0\nDetails=1\n", 25), "1"},
      {"missing section", "[Other]\nDetails=1\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"binary noise", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR[=]\xff", std::nullopt},
      {"lone CR ends the last line", "[Options]\r\nDetails=1\r", "1"},
      {"lone CRs as the only line ends", "[Options]\rDetails=1\r", "1"},
      {"CR before CRLF, as an earlier save left it", "[Options]\r\nDetails=1\r\r\nX=2\r\n", "1"},
      {"header ending in a lone CR", "[Options\rDetails=1", "1"},
  };
  for (const auto& c : cases) {
    // The found value is copied into a std::string so that both sides have one type, with a
    // missing value still distinct from an empty one.
    const auto found = FindProfileValue(c.text, "Options", "Details");
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.expected) << c.why;
  }
}

// The long line comes before the section, so it has to be passed over first. Key199999 and Details
// stand at the far end of 200000 keys, and the missing key makes the search go through all of
// them.
TEST(FindProfileValue, HandlesHugeLinesAndFiles) {
  std::string text(8 * 1024 * 1024, 'x');  // one 8 MB line
  text += "\n[Options]\n";
  for (int i = 0; i < 200000; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "Details=1";
  EXPECT_EQ(FindProfileValue(text, "Options", "Details"), "1");
  EXPECT_EQ(FindProfileValue(text, "Options", "Key199999"), "199999");
  EXPECT_EQ(FindProfileValue(text, "Options", "Missing"), std::nullopt);
}

struct EditCase {
  const char* why;
  std::string before;
  std::string after;  // after setting "Options" / "Details" to 7
};

// A new key goes after the section's last line that is not blank, so the blank line before the
// next header stays where it was. Replacing a value keeps the blanks around it and the key's own
// spelling. The lengths 12 and 22 keep the leading NUL byte; they differ by the ten bytes of
// "Details=7" and its newline.
TEST(WithProfileValue, ChangesOnlyWhatItMust) {
  const EditCase cases[] = {
      {"new file", "", "[Options]\nDetails=7\n"},
      {"value replaced in place, blanks kept", "[options]\n  details = 1  \nX=2\n",
       "[options]\n  details = 7  \nX=2\n"},
      {"empty value filled", "[Options]\nDetails=\r\n", "[Options]\nDetails=7\r\n"},
      {"only the first duplicate", "[Options]\nDetails=1\nDetails=2\n", "[Options]\nDetails=7\nDetails=2\n"},
      {"key added after the section's last line", "[Options]\nA=1\n\n[Other]\nB=2\n",
       "[Options]\nA=1\nDetails=7\n\n[Other]\nB=2\n"},
      {"key added after a closing comment", "[Options]\nA=1\n; end\n[Other]\n",
       "[Options]\nA=1\n; end\nDetails=7\n[Other]\n"},
      {"key added to an empty section", "[Options]\n[Other]\n", "[Options]\nDetails=7\n[Other]\n"},
      {"key added to the first of two sections", "[Options]\nA=1\n[Options]\nB=2\n",
       "[Options]\nA=1\nDetails=7\n[Options]\nB=2\n"},
      {"section added at the end", "; top\n[Other]\nB=2\n", "; top\n[Other]\nB=2\n[Options]\nDetails=7\n"},
      {"CRLF kept for new lines", "[Other]\r\nB=2\r\n", "[Other]\r\nB=2\r\n[Options]\r\nDetails=7\r\n"},
      {"CRLF key added", "[Options]\r\nA=1\r\n", "[Options]\r\nA=1\r\nDetails=7\r\n"},
      {"no newline at the end, section", "[Other]", "[Other]\n[Options]\nDetails=7\n"},
      {"no newline at the end, key", "[Options]\r\nA=1", "[Options]\r\nA=1\r\nDetails=7\r\n"},
      {"no newline at the end, header", "[Options]", "[Options]\nDetails=7\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF", "\xEF\xBB\xBF[Options]\nDetails=7\n"},
      {"byte-order mark, value replaced", "\xEF\xBB\xBF[Options]\nDetails=1\n", "\xEF\xBB\xBF[Options]\nDetails=7\n"},
      {"NUL bytes kept", std::string("\0\n[Options]\n", 12), std::string("\0\n[Options]\nDetails=7\n", 22)},
  };
  for (const auto& c : cases) EXPECT_EQ(WithProfileValue(c.before, "Options", "Details", "7"), c.after) << c.why;
}

// A CRLF file that lost its last LF, or whose lines end in lone CRs, is edited as if its line ends
// were whole: no value takes up a CR, no section is split, and only bytes are added.
TEST(WithProfileValue, LoneCarriageReturnsEndLinesLikeCrlf) {
  // A CR that ends the line before the insertion is completed with an LF, and then the new line
  // follows. In "A=1\r\r\n" the LF goes after the first CR, and the remaining CRLF stays as the
  // blank line. In the LF file only the old last line gets CRLF; the new one ends in LF.
  const EditCase cases[] = {
      {"key added after a last line ending in CR", "[Options]\r\nA=1\r", "[Options]\r\nA=1\r\nDetails=7\r\n"},
      {"value before a last CR replaced", "[Options]\r\nDetails=1\r", "[Options]\r\nDetails=7\r"},
      {"header without ] ending in CR", "[Options\r", "[Options\r\nDetails=7\r\n"},
      {"header ending in CR", "[Options]\r", "[Options]\r\nDetails=7\r\n"},
      {"section added after a last CR", "[Other]\r\nB=2\r", "[Other]\r\nB=2\r\n[Options]\r\nDetails=7\r\n"},
      {"lone CRs inside the file", "[Options]\rA=1\r[Other]\rB=2\r", "[Options]\rA=1\r\nDetails=7\r\n[Other]\rB=2\r"},
      {"CR before a blank CRLF line", "[Options]\r\nA=1\r\r\n[X]\r\n", "[Options]\r\nA=1\r\nDetails=7\r\n\r\n[X]\r\n"},
      {"LF file whose last line ends in CR", "[Options]\nA=1\r", "[Options]\nA=1\r\nDetails=7\n"},
      {"byte-order mark and a lone CR", "\xEF\xBB\xBF[Options]\r", "\xEF\xBB\xBF[Options]\r\nDetails=7\r\n"},
  };
  for (const auto& c : cases) {
    const std::string after = WithProfileValue(c.before, "Options", "Details", "7");
    EXPECT_EQ(after, c.after) << c.why;
    EXPECT_EQ(FindProfileValue(after, "Options", "Details"), "7") << c.why;
    // "A" must read the same before and after, which would fail if its value took up the CR; in
    // texts without "A" both sides are nullopt.
    EXPECT_EQ(FindProfileValue(after, "Options", "A"), FindProfileValue(c.before, "Options", "A")) << c.why;
  }
}

// The texts have no usable value to begin with, and some no section either. Writing the same value
// a second time must give the same bytes, or repeated saves would make the file grow. Failures
// print the size, as the texts can be huge or unprintable.
TEST(WithProfileValue, WrittenValueIsFoundAgainEverywhere) {
  const std::string texts[] = {"",
                               "[Options]",
                               "x",
                               "\r\n",
                               "\r",
                               "[Options\r",
                               "[Options]\n;Details=1\n",
                               "\xEF\xBB\xBF",
                               std::string(100000, '['),
                               std::string("\0\0\0", 3)};
  for (const auto& text : texts) {
    const std::string once = WithProfileValue(text, "Options", "Details", "5");
    EXPECT_EQ(FindProfileValue(once, "Options", "Details"), "5") << text.size();
    EXPECT_EQ(WithProfileValue(once, "Options", "Details", "5"), once) << text.size();
  }
}

// One pass over the sections reads each section's keys as a look-up of that section in the whole
// text does: byte order mark, CRLF, lone CR, blanks, comments, repeated keys, a header without "]".
TEST(ProfileSections, ReadEachSectionAsFindProfileValueDoes) {
  const std::string texts[] = {
      "\xEF\xBB\xBF[A]\r\nk=1\r\nK = 2\r\n\r\n[b]\rk=3\r; k=4\r[ C ]\nx=5\n",
      "k=0\n[A]\nk\n=7\n  k  =  8  \n[B\nk=9",
      "[A]\n[B]\nk=1\n[A]\nk=2\n[]\nk=3",
      "[A]",
  };
  for (const std::string& text : texts) {
    std::vector<std::string> seen;
    for (const ProfileSection& section : ProfileSections(text)) {
      const std::string name(section.name);
      // A later section of the same name is skipped, because FindProfileValue only looks in the
      // first. In the third text the first [A] is empty and the second has k=2, so comparing the
      // second would set "2" against nullopt.
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      // "k" and "K" must find the same line, here k=1 in the first text, as keys ignore case. "=7"
      // is no possible key, though the second text has a line that reads just so; both functions
      // must agree on it.
      for (const char* key : {"k", "K", "x", "=7"})
        EXPECT_EQ(FindSectionValue(section.lines, key), FindProfileValue(text, name, key, SectionCase::kExact))
            << text << " [" << name << "] " << key;
    }
    // The loop above would pass if a section were left out, or if none came back at all. Comparing
    // the number of distinct names with the separate list of headers closes that gap.
    const std::vector<std::string_view> names = ProfileSectionNames(text);
    EXPECT_EQ(seen.size(), std::set<std::string_view>(names.begin(), names.end()).size());
  }
}

}  // namespace
}  // namespace quarvelin
