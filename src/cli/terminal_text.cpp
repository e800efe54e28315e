#include "cli/terminal_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quarvelin {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Characters a terminal draws in two cells (East Asian Wide and Fullwidth, emoji), in order.
constexpr std::array kWide{
    Range{0x1100, 0x115F},   Range{0x231A, 0x231B},   Range{0x2329, 0x232A},   Range{0x23E9, 0x23EC},
    Range{0x2614, 0x2615},   Range{0x2E80, 0x303E},   Range{0x3041, 0x33FF},   Range{0x3400, 0x4DBF},
    Range{0x4E00, 0x9FFF},   Range{0xA000, 0xA4CF},   Range{0xA960, 0xA97F},   Range{0xAC00, 0xD7A3},
    Range{0xF900, 0xFAFF},   Range{0xFE10, 0xFE19},   Range{0xFE30, 0xFE6F},   Range{0xFF00, 0xFF60},
    Range{0xFFE0, 0xFFE6},   Range{0x1F300, 0x1F64F}, Range{0x1F900, 0x1F9FF}, Range{0x20000, 0x2FFFD},
    Range{0x30000, 0x3FFFD},
};

// Combining marks and other characters drawn in no cell of their own, in order.
constexpr std::array kZeroWidth{
    Range{0x0300, 0x036F}, Range{0x0483, 0x0489}, Range{0x0591, 0x05BD}, Range{0x0610, 0x061A}, Range{0x064B, 0x065F},
    Range{0x0E31, 0x0E31}, Range{0x0E34, 0x0E3A}, Range{0x1AB0, 0x1AFF}, Range{0x1DC0, 0x1DFF}, Range{0x200B, 0x200F},
    Range{0x20D0, 0x20FF}, Range{0xFE00, 0xFE0F}, Range{0xFE20, 0xFE2F},
};

template <std::size_t N>
bool InRanges(const std::array<Range, N>& ranges, char32_t code) {
  const auto found =
      std::upper_bound(ranges.begin(), ranges.end(), code, [](char32_t c, const Range& r) { return c < r.first; });
  return found != ranges.begin() && code <= std::prev(found)->last;
}

// The code point of a valid sequence of the given length.
char32_t CodeOf(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  char32_t code = lead & (0x7F >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i)
    code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  return code;
}

bool IsUnsafe(char32_t code, TextUse use) {
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return true;
  if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) return true;
  return use == TextUse::kMonitoring && code == '|';
}

std::size_t CellsOf(char32_t code) {
  if (InRanges(kZeroWidth, code)) return 0;
  return InRanges(kWide, code) ? 2 : 1;
}

// The length of the sequence at the start of text, counting a byte that is not UTF-8 as one.
std::size_t StepOf(std::string_view text) { return std::max<std::size_t>(1, Utf8Length(text)); }

}  // namespace

std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  const char32_t code = CodeOf(text.substr(0, length));
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

std::string SafeText(std::string_view text, TextUse use) {
  std::string safe;
  safe.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = Utf8Length(text);
    if (length == 0 || IsUnsafe(CodeOf(text.substr(0, length)), use))
      safe.push_back('?');
    else
      safe.append(text.substr(0, length));
    text.remove_prefix(std::max<std::size_t>(1, length));
  }
  return safe;
}

std::string JsonWithControlsEscaped(std::string_view json) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(json.size());
  while (!json.empty()) {
    const std::size_t length = StepOf(json);
    const char32_t code = CodeOf(json.substr(0, length));
    // Below DEL only the C0 controls are unsafe, and a JSON writer never leaves those raw in a string.
    if (code >= 0x7F && Utf8Length(json) != 0 && IsUnsafe(code, TextUse::kTerminal)) {
      escaped.append("\\u");
      for (int shift = 12; shift >= 0; shift -= 4) escaped.push_back(kHex[(code >> shift) & 0xF]);
    } else {
      escaped.append(json.substr(0, length));
    }
    json.remove_prefix(length);
  }
  return escaped;
}

std::size_t CellWidth(std::string_view text) {
  std::size_t cells = 0;
  while (!text.empty()) {
    const std::size_t length = StepOf(text);
    cells += CellsOf(CodeOf(text.substr(0, length)));
    text.remove_prefix(length);
  }
  return cells;
}

std::size_t BytesWithinCells(std::string_view text, std::size_t cells) {
  std::size_t at = 0;
  std::size_t used = 0;
  while (at < text.size()) {
    const std::size_t length = StepOf(text.substr(at));
    const std::size_t width = CellsOf(CodeOf(text.substr(at, length)));
    if (used + width > cells) break;
    used += width;
    at += length;
  }
  return at;
}

std::size_t TailWithinCells(std::string_view text, std::size_t cells) {
  // Walks from the start, keeping each sequence's offset and the cells from it to the end.
  const std::size_t total = CellWidth(text);
  std::size_t at = 0;
  std::size_t before = 0;
  while (at < text.size() && total - before > cells) {
    const std::size_t length = StepOf(text.substr(at));
    before += CellsOf(CodeOf(text.substr(at, length)));
    at += length;
  }
  // A mark drawn on the character before it does not start the tail.
  while (at < text.size() && CellsOf(CodeOf(text.substr(at, StepOf(text.substr(at))))) == 0)
    at += StepOf(text.substr(at));
  return at;
}

}  // namespace quarvelin
