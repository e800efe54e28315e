/*
 * Parses an integer in stages: blanks, sign, base prefix, then digits summed in 64 bits, with the
 * 32-bit range checked last.
 */
#include "settings/profile_integer.h"

#include <limits>

#include "settings/profile_text.h"

namespace quarvelin {
namespace {

// Anything above this magnitude cannot be a 32-bit value; stopping there keeps the sum from overflowing.
constexpr std::int64_t kMagnitudeLimit = std::int64_t{1} << 32;

// Starting from base marks a character that is no digit, so one comparison refuses both it and
// digits too large for the base: 'a' is 10 in base 16 but -1 in base 10.
int DigitValue(char c, int base) {
  int value = base;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  return value < base ? value : -1;
}

std::optional<std::int64_t> Magnitude(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  std::int64_t sum = 0;
  for (char c : digits) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    sum = sum * base + digit;
    if (sum > kMagnitudeLimit) return std::nullopt;
  }
  return sum;
}

// Removes a hexadecimal prefix and tells the base of what follows.
int TakeBase(std::string_view& text) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    return 16;
  }
  if (text.starts_with('$')) {
    text.remove_prefix(1);
    return 16;
  }
  return 10;
}

}  // namespace

std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
  text = TrimBlanks(text);
  const bool negative = text.starts_with('-');
  // Only one sign is taken; a second one, or a blank after it, fails later as a digit.
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const int base = TakeBase(text);
  const auto magnitude = Magnitude(text, base);
  if (!magnitude) return std::nullopt;
  const std::int64_t value = negative ? -*magnitude : *magnitude;
  // Checked after the sign is applied, so -2147483648 passes while 2147483648 does not, and
  // 0xFFFFFFFF gives no value instead of wrapping to -1.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace quarvelin
