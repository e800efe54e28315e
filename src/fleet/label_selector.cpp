/*
 * Parses a PromQL label selector into matchers and writes matchers back as a selector. The reader
 * walks the text once and stops at the first problem, which it returns as text. Values are stored
 * unescaped, and SelectorText quotes them anew, so the user's own quoting never reaches a query. A
 * quote in a value therefore cannot end the string it is written into.
 */
#include "fleet/label_selector.h"

#include <array>
#include <cstdio>

namespace quarvelin {
namespace {

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// A cursor over the text, used for one Read. The Read methods return an empty string on success
// and the problem otherwise, and on success leave the cursor just after what they took.
class SelectorReader {
 public:
  explicit SelectorReader(std::string_view text) : text_(text) {}

  std::string Read(std::vector<LabelMatcher>& matchers) {
    SkipBlanks();
    if (AtEnd()) return {};
    if (!Take('{')) return "a selector starts with '{'";
    SkipBlanks();
    // Tested again after each comma, so a trailing one is accepted as in {job="node",}, while {,}
    // fails in ReadMatcher for want of a name.
    while (!Take('}')) {
      LabelMatcher matcher;
      if (std::string error = ReadMatcher(matcher); !error.empty()) return error;
      matchers.push_back(std::move(matcher));
      SkipBlanks();
      if (Take(',')) {
        SkipBlanks();
        continue;
      }
      if (!Take('}')) return "expected ',' or '}' after a label matcher";
      break;
    }
    SkipBlanks();
    if (!AtEnd()) return "nothing may follow the selector's '}'";
    return {};
  }

 private:
  bool AtEnd() const { return at_ >= text_.size(); }
  // The '\0' at the end matches no token, so callers can test the next character without checking
  // for the end first.
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
  }

  std::string ReadMatcher(LabelMatcher& matcher) {
    if (!IsNameStart(Peek())) return "a label name starts with a letter or '_'";
    while (IsNameChar(Peek())) matcher.name.push_back(text_[at_++]);
    SkipBlanks();
    if (Take('=')) {
      // The '=' is already taken, so a '~' directly after it makes the regex operator; "= ~" with
      // a blank between fails at the value.
      matcher.op = Take('~') ? "=~" : "=";
    } else if (Take('!')) {
      if (Take('='))
        matcher.op = "!=";
      else if (Take('~'))
        matcher.op = "!~";
      else
        return "'!' must be followed by '=' or '~'";
    } else {
      return "label " + matcher.name + " needs =, !=, =~ or !~";
    }
    SkipBlanks();
    return ReadValue(matcher.value);
  }

  std::string ReadValue(std::string& value) {
    const char quote = Peek();
    if (quote != '"' && quote != '\'' && quote != '`') return "a label value stands in quotes";
    ++at_;
    while (!AtEnd() && Peek() != quote) {
      const char c = text_[at_++];
      if (c == '\n' && quote != '`') return "a quoted label value ends on its line";
      // Between backquotes a backslash is an ordinary character, so `a\d` keeps both a backslash
      // and a 'd'.
      if (c != '\\' || quote == '`') {
        value.push_back(c);
        continue;
      }
      if (std::string error = ReadEscape(quote, value); !error.empty()) return error;
    }
    if (!Take(quote)) return "a label value's quote is not closed";
    return {};
  }

  // The escapes of PromQL's quoted strings that keep the value plain text: \\ \" \' \n \t \r.
  std::string ReadEscape(char quote, std::string& value) {
    constexpr std::array<std::pair<char, char>, 6> kEscapes{
        {{'\\', '\\'}, {'"', '"'}, {'\'', '\''}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}}};
    const char c = Peek();
    for (const auto& [written, meant] : kEscapes) {
      // A quote may be escaped only inside quotes of its own kind: \' is refused in a
      // double-quoted value.
      if (c != written || (c == '"' && quote != '"') || (c == '\'' && quote != '\'')) continue;
      ++at_;
      value.push_back(meant);
      return {};
    }
    return "a label value has an escape that is not known here";
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

ParsedLabelSelector ParseLabelSelector(std::string_view text) {
  ParsedLabelSelector parsed;
  parsed.error = SelectorReader(text).Read(parsed.matchers);
  // Matchers read before the problem are dropped, so a faulty selector never yields a partial
  // filter.
  if (!parsed.error.empty()) parsed.matchers.clear();
  return parsed;
}

// Values go into double quotes whatever quotes they were read from: `a\d` is written as "a\\d".
std::string SelectorText(const std::vector<LabelMatcher>& matchers) {
  std::string text = "{";
  for (const LabelMatcher& matcher : matchers) {
    if (text.size() > 1) text.push_back(',');
    text.append(matcher.name).append(matcher.op).push_back('"');
    for (const char c : matcher.value) {
      switch (c) {
        case '\\':
          text.append("\\\\");
          break;
        case '"':
          text.append("\\\"");
          break;
        case '\n':
          text.append("\\n");
          break;
        case '\r':
          text.append("\\r");
          break;
        case '\t':
          text.append("\\t");
          break;
        default:
          // Where char is signed, UTF-8 bytes are negative and would pass for control characters
          // without the cast.
          if (static_cast<unsigned char>(c) < 0x20) {
            // Room for a backslash, 'x', two digits and the closing null: byte 1 becomes \x01.
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02x", static_cast<unsigned>(c));
            text.append(hex.data());
          } else {
            text.push_back(c);
          }
      }
    }
    text.push_back('"');
  }
  return text + "}";
}

}  // namespace quarvelin
