#include "settings/profile_text.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quarvelin {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// One line of the file: its content without the line ending, and where the next line begins.
struct Line {
  std::string_view content;
  std::size_t next = 0;
};

// Walks the lines of the text once, front to back. A line ends at LF, at CRLF or at a lone CR, so a
// CRLF file that lost its last LF reads as it did before.
class LineScanner {
 public:
  // A text's byte order mark is skipped; a part from within a text (wholeText false) has none.
  explicit LineScanner(std::string_view text, bool wholeText = true) : text_(text) {
    if (wholeText && text_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
  }

  std::size_t Position() const { return pos_; }

  bool Next(Line& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t lineFeed = std::min(text_.find('\n', pos_), text_.size());
    const std::size_t carriageReturn = text_.substr(pos_, lineFeed - pos_).find('\r');
    const std::size_t end = carriageReturn == std::string_view::npos ? lineFeed : pos_ + carriageReturn;
    line.content = text_.substr(pos_, end - pos_);
    const std::size_t ending = text_.substr(end).starts_with("\r\n") ? 2 : (end < text_.size() ? 1 : 0);
    line.next = end + ending;
    pos_ = line.next;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The name of a section header line ("[name]"); nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view content) {
  const std::string_view trimmed = TrimBlanks(content);
  if (!trimmed.starts_with('[')) return std::nullopt;
  std::string_view name = trimmed.substr(1);
  const std::size_t close = name.find(']');
  if (close != std::string_view::npos) name = name.substr(0, close);
  return TrimBlanks(name);
}

// A "key = value" line; the value is the view into the file's text, so its place is known.
struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view content) {
  const std::string_view trimmed = TrimBlanks(content);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{TrimBlanks(content.substr(0, equals)), TrimBlanks(content.substr(equals + 1))};
}

bool SectionMatches(std::string_view name, std::string_view section, SectionCase sectionCase) {
  return sectionCase == SectionCase::kExact ? name == section : EqualsIgnoringCase(name, section);
}

// What one pass over the text finds out about a key.
struct KeyPlace {
  std::optional<std::string_view> value;  // the key's value, when the key is there
  bool sectionFound = false;
  std::size_t headerStart = 0;  // the section's header line
  std::size_t headerNext = 0;
  std::size_t endOfSection = 0;  // just after the section's last non-blank line
  std::size_t keyLineStart = 0;  // the key's whole line, when the key is there
  std::size_t keyLineNext = 0;
  bool otherContent = false;  // the section holds a non-blank line other than the key's
};

KeyPlace LocateKey(std::string_view text, std::string_view section, std::string_view key, SectionCase sectionCase) {
  KeyPlace place;
  LineScanner lines(text);
  Line line;
  std::size_t lineStart = lines.Position();
  for (; lines.Next(line); lineStart = line.next) {
    if (const auto name = SectionName(line.content)) {
      if (place.sectionFound) break;
      place.sectionFound = SectionMatches(*name, section, sectionCase);
      place.headerStart = lineStart;
      place.headerNext = line.next;
      place.endOfSection = line.next;
      continue;
    }
    if (!place.sectionFound) continue;
    if (const auto keyLine = ParseKeyLine(line.content);
        !place.value && keyLine && EqualsIgnoringCase(keyLine->key, key)) {
      place.value = keyLine->value;
      place.keyLineStart = lineStart;
      place.keyLineNext = line.next;
      continue;
    }
    if (!TrimBlanks(line.content).empty()) {
      place.endOfSection = line.next;
      place.otherContent = true;
    }
  }
  return place;
}

// The line ending for new lines: CRLF when the file's first line ends in CR (a lone CR being a CRLF
// that lost its LF), else LF.
std::string_view LineEnding(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  return (end != std::string_view::npos && text[end] == '\r') ? "\r\n" : "\n";
}

// What the line before pos needs so that new lines can follow it: nothing when it ends in LF, the LF
// of its CRLF when it ends in a lone CR, a whole line ending when it has none.
std::string_view LineEndMissingBefore(std::string_view text, std::size_t pos, std::string_view eol) {
  const std::size_t bodyStart = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  if (pos <= bodyStart || text[pos - 1] == '\n') return {};
  return text[pos - 1] == '\r' ? "\n" : eol;
}

// Inserts whole lines at pos, a line boundary. Only adds bytes: everything else stays as it was.
std::string WithLinesInserted(std::string_view text, std::size_t pos, std::string_view lines) {
  const std::string_view eol = LineEnding(text);
  std::string result;
  result.reserve(text.size() + lines.size() + 4 * eol.size());
  result.append(text.substr(0, pos)).append(LineEndMissingBefore(text, pos, eol));
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    result.append(lines.substr(start, end - start)).append(eol);
    start = end == std::string_view::npos ? lines.size() : end + 1;
  }
  result.append(text.substr(pos));
  return result;
}

std::string KeyText(std::string_view key, std::string_view value) {
  std::string line(key);
  line.append("=").append(value);
  return line;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section, std::string_view key,
                                                 SectionCase sectionCase) {
  return LocateKey(text, section, key, sectionCase).value;
}

std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value, SectionCase sectionCase) {
  const KeyPlace place = LocateKey(text, section, key, sectionCase);
  if (place.value) {
    const std::size_t begin = static_cast<std::size_t>(place.value->data() - text.data());
    std::string result(text.substr(0, begin));
    result.append(value).append(text.substr(begin + place.value->size()));
    return result;
  }
  if (place.sectionFound) return WithLinesInserted(text, place.endOfSection, KeyText(key, value));
  std::string lines = "[";
  lines.append(section).append("]\n").append(KeyText(key, value));
  return WithLinesInserted(text, text.size(), lines);
}

std::string WithoutProfileKey(std::string_view text, std::string_view section, std::string_view key,
                              SectionCase sectionCase, EmptiedSection emptied) {
  const KeyPlace place = LocateKey(text, section, key, sectionCase);
  if (!place.value) return std::string(text);
  std::string result(text.substr(0, place.keyLineStart));
  if (place.otherContent || emptied == EmptiedSection::kKept) return result.append(text.substr(place.keyLineNext));
  // Nothing but the header would be left: the header line goes too.
  result.erase(place.headerStart, place.headerNext - place.headerStart);
  return result.append(text.substr(place.keyLineNext));
}

std::vector<std::string_view> ProfileSectionNames(std::string_view text) {
  std::vector<std::string_view> names;
  LineScanner lines(text);
  Line line;
  while (lines.Next(line))
    if (const auto name = SectionName(line.content)) names.push_back(*name);
  return names;
}

std::vector<ProfileSection> ProfileSections(std::string_view text) {
  std::vector<ProfileSection> sections;
  LineScanner lines(text);
  Line line;
  std::size_t lineStart = lines.Position();
  // The last section found ends where the next header starts.
  const auto closeLast = [&](std::size_t end) {
    if (sections.empty()) return;
    const auto start = static_cast<std::size_t>(sections.back().lines.data() - text.data());
    sections.back().lines = text.substr(start, end - start);
  };
  for (; lines.Next(line); lineStart = line.next) {
    const auto name = SectionName(line.content);
    if (!name) continue;
    closeLast(lineStart);
    sections.push_back({*name, text.substr(line.next, 0)});
  }
  closeLast(text.size());
  return sections;
}

std::optional<std::string_view> FindSectionValue(std::string_view lines, std::string_view key) {
  LineScanner scanner(lines, false);
  Line line;
  while (scanner.Next(line))
    if (const auto keyLine = ParseKeyLine(line.content); keyLine && EqualsIgnoringCase(keyLine->key, key))
      return keyLine->value;
  return std::nullopt;
}

}  // namespace quarvelin
