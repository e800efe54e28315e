/*
 * Goes through the text line by line and stops after the first line with a fault, leaving the
 * line's number and the reason in the result. The name and label readers cut what they have read
 * off the front of the view they are given, so the parser goes on where they stopped. Samples read
 * before a fault stay in the result, so a test has to look at the error first.
 */
#pragma once

// A strict reader of Prometheus' text exposition format (version 0.0.4), for tests: every line is
// a HELP, a TYPE or a sample; names and labels follow the format's grammar; label values use only
// its three escapes and are UTF-8; a metric's HELP and TYPE come once, before its samples, and
// its samples stand together; no two samples share a name and label set.

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quarvelin::testing {

struct PrometheusSample {
  std::string name;
  std::map<std::string, std::string> labels;  // unescaped
  double value = 0;
  // A double holds every whole number only up to 2^53, so 9007199254740993 would come back as
  // 9007199254740992.
  std::string valueText;  // as written, for exact comparisons of large integers
};

struct PrometheusParse {
  std::vector<PrometheusSample> samples;
  std::map<std::string, std::string> types;
  std::string error;  // empty when the text is valid; else the line and what is wrong
};

namespace detail {

inline bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }
inline bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

// Takes the longest name at the front: "up{job=" gives "up" and leaves "{job=". Colons are for
// metric names only, so a label name ends before one. On failure nothing is cut off.
inline bool ReadName(std::string_view& rest, std::string& name, bool label) {
  std::size_t n = 0;
  while (n < rest.size() && IsNameChar(rest[n]) && !(label && rest[n] == ':')) ++n;
  if (n == 0 || !IsNameStart(rest[0]) || (label && rest[0] == ':')) return false;
  name = std::string(rest.substr(0, n));
  rest.remove_prefix(n);
  return true;
}

inline bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the character. 0 marks bytes that cannot start one: 80 to
    // BF only continue a character, C0 and C1 would start overlong forms, and F5 upwards lies
    // beyond U+10FFFF.
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    // Length 0 has to be refused here, or the loop would never move on.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

inline bool ReadLabelValue(std::string_view& rest, std::string& value) {
  if (rest.empty() || rest[0] != '"') return false;
  rest.remove_prefix(1);
  value.clear();
  while (!rest.empty() && rest[0] != '"') {
    if (rest[0] == '\n') return false;
    if (rest[0] == '\\') {
      // A backslash at the very end has nothing to escape, and reading the next character would
      // run past the view.
      if (rest.size() < 2) return false;
      const char escaped = rest[1];
      if (escaped == '\\' || escaped == '"') {
        value += escaped;
      } else if (escaped == 'n') {
        value += '\n';
      } else {
        return false;
      }
      rest.remove_prefix(2);
    } else {
      value += rest[0];
      rest.remove_prefix(1);
    }
  }
  if (rest.empty()) return false;
  rest.remove_prefix(1);
  return ValidUtf8(value);
}

inline bool ReadValue(std::string_view text, double& value) {
  // These words are accepted without setting the number, which stays 0 in a new sample; only the
  // text of the value tells them apart.
  if (text == "+Inf" || text == "-Inf" || text == "NaN") return true;
  std::istringstream stream{std::string(text)};
  stream >> value;
  // Reaching the end means the number used up the whole text, so "12 1700000000", a value with a
  // timestamp, is refused.
  return !stream.fail() && stream.eof();
}

}  // namespace detail

inline PrometheusParse ParsePrometheusText(std::string_view text) {
  PrometheusParse parse;
  std::set<std::string> helped;
  std::set<std::string> finished;  // metrics whose samples have ended
  std::string current;
  std::set<std::string> seen;
  // An empty text is valid and gives no samples. A missing last line feed is reported before any
  // line is read.
  if (!text.empty() && text.back() != '\n') parse.error = "the text does not end in a line feed";
  std::size_t number = 0;
  while (!text.empty() && parse.error.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    // Only notes the fault; the loop ends when its condition is next tested. Where no continue
    // follows, the rest of the line is still handled, and a later fault in it replaces the
    // message.
    auto fail = [&](const std::string& why) { parse.error = "line " + std::to_string(number) + ": " + why; };
    std::string_view rest = line;
    std::string name;
    if (rest.starts_with("# HELP ") || rest.starts_with("# TYPE ")) {
      const bool help = rest[2] == 'H';
      // Both prefixes are 7 characters long, so one cut serves either.
      rest.remove_prefix(7);
      if (!detail::ReadName(rest, name, false) || !rest.starts_with(' ')) {
        fail("bad metric name");
        continue;
      }
      rest.remove_prefix(1);
      // The current metric joins the finished ones only when another begins, so both have to be
      // checked.
      if (finished.count(name) || name == current) fail("HELP or TYPE after the samples of " + name);
      if (help && !helped.insert(name).second) fail("second HELP for " + name);
      if (!help) {
        static const std::set<std::string_view> kTypes{"counter", "gauge", "histogram", "summary", "untyped"};
        if (!kTypes.count(rest)) fail("unknown type '" + std::string(rest) + "'");
        if (!parse.types.emplace(name, std::string(rest)).second) fail("second TYPE for " + name);
      }
      continue;
    }
    if (rest.empty() || rest[0] == '#') {
      fail("empty line or comment not allowed here");
      continue;
    }
    PrometheusSample sample;
    if (!detail::ReadName(rest, sample.name, false)) {
      fail("bad sample name");
      continue;
    }
    if (!rest.empty() && rest[0] == '{') {
      rest.remove_prefix(1);
      bool good = true;
      while (good && !rest.empty() && rest[0] != '}') {
        std::string label, value;
        good = detail::ReadName(rest, label, true) && rest.starts_with('=');
        if (good) rest.remove_prefix(1);
        // emplace also refuses a label name given twice in one set.
        good = good && detail::ReadLabelValue(rest, value) && sample.labels.emplace(label, value).second;
        // A comma before the closing brace is accepted: after {a="1",} the loop sees the brace and
        // ends.
        if (good && rest.starts_with(',')) rest.remove_prefix(1);
      }
      if (!good || !rest.starts_with('}')) {
        fail("bad label set");
        continue;
      }
      rest.remove_prefix(1);
    }
    // Drops the blank before the value. With nothing left it starts at 0, since substr(1) on an
    // empty view would throw.
    sample.valueText = std::string(rest.substr(rest.empty() ? 0 : 1));
    if (!rest.starts_with(' ') || !detail::ReadValue(rest.substr(1), sample.value)) {
      fail("bad value");
      continue;
    }
    if (!parse.types.count(sample.name)) fail("sample before the TYPE of " + sample.name);
    // For samples a, b, a: b makes a finished, so the second a is reported as standing apart.
    if (sample.name != current) {
      if (!current.empty()) finished.insert(current);
      if (finished.count(sample.name)) fail("samples of " + sample.name + " do not stand together");
      current = sample.name;
    }
    // The map keeps labels sorted by name, so {a="1",b="2"} and {b="2",a="1"} give the same key
    // and count as duplicates.
    std::string key = sample.name;
    for (const auto& [label, value] : sample.labels) key += "\x1f" + label + "=" + value;
    if (!seen.insert(key).second) fail("a second sample with the same labels");
    parse.samples.push_back(std::move(sample));
  }
  return parse;
}

}  // namespace quarvelin::testing
