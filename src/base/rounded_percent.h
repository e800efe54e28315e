#pragma once

#include <cmath>
#include <cstdint>

// Small pure helpers that every layer may use: no Qt, no OS calls.
namespace quarvelin {

// part / whole x 100 in extended precision, rounded to the nearest whole number, ties to even
// regardless of the current rounding mode. The caller keeps whole away from 0.
inline std::int64_t RoundedPercent(std::int64_t part, std::int64_t whole) {
  const long double share = static_cast<long double>(part) / static_cast<long double>(whole) * 100.0L;
  const long double floor = std::floor(share);
  const long double fraction = share - floor;
  long double rounded = floor;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(floor, 2.0L) != 0.0L)) rounded = floor + 1.0L;
  return static_cast<std::int64_t>(rounded);
}

}  // namespace quarvelin
