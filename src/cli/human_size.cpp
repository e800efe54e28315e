#include "cli/human_size.h"

#include <array>

namespace quarvelin {
namespace {

constexpr std::array<char, 7> kPowerLetters{'\0', 'K', 'M', 'G', 'T', 'P', 'E'};

// What was dropped by the divisions so far: nothing, less than half a unit, half, more than half.
enum Dropped : unsigned { kNothing = 0, kBelowHalf = 1, kHalf = 2, kAboveHalf = 3 };

}  // namespace

std::string HumanSize(std::int64_t bytes, unsigned base) {
  if (bytes < 0) return std::string(1, '-').append(HumanSize(bytes == INT64_MIN ? INT64_MAX : -bytes, base));
  std::uint64_t amount = static_cast<std::uint64_t>(bytes);
  unsigned tenths = 0;
  unsigned dropped = kNothing;
  std::size_t power = 0;
  while (amount >= base && power + 1 < kPowerLetters.size()) {
    const unsigned r10 = static_cast<unsigned>(amount % base) * 10 + tenths;
    const unsigned r2 = (r10 % base) * 2 + (dropped >> 1);
    amount /= base;
    tenths = r10 / base;
    // What was dropped before stays known, so that a remainder below half a unit still rounds up.
    dropped = r2 < base ? (r2 + dropped != 0 ? kBelowHalf : kNothing) : (r2 + dropped > base ? kAboveHalf : kHalf);
    ++power;
  }
  int decimal = -1;  // the one decimal, when there is one
  if (power > 0 && amount < 10) {
    // One decimal, rounded up.
    if (dropped != kNothing) {
      ++tenths;
      dropped = kNothing;
      if (tenths == 10) {
        ++amount;
        tenths = 0;
      }
    }
    if (amount < 10) {
      decimal = static_cast<int>(tenths);
      tenths = 0;
    }
  }
  if (tenths + dropped > 0) {
    // Whole units, rounded up; reaching the base moves to the next unit as "1.0".
    ++amount;
    if (amount == base && power + 1 < kPowerLetters.size()) {
      ++power;
      amount = 1;
      decimal = 0;
    }
  }
  std::string text = std::to_string(amount);
  if (decimal >= 0) {
    text.push_back('.');
    text.push_back(static_cast<char>('0' + decimal));
  }
  if (power > 0) text.push_back(base == 1000 && power == 1 ? 'k' : kPowerLetters[power]);
  return text;
}

}  // namespace quarvelin
