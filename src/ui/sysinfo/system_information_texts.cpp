/*
 * Formats sizes, percentages and names as the value texts of the window's lists. Sizes come in as
 * bytes and are cut to whole MB by integer division.
 */
#include "ui/sysinfo/system_information_texts.h"

#include <cmath>

namespace quarvelin {
namespace {

constexpr std::uint64_t kBytesPerMb = 1048576;
constexpr std::size_t kLongestName = 255;

// An exact half goes up only when the floor is odd: 12.5 gives 12, 37.5 gives 38.
std::int64_t RoundHalfToEven(long double value) {
  const long double floor = std::floor(value);
  const long double fraction = value - floor;
  long double rounded = floor;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(floor, 2.0L) != 0.0L)) rounded = floor + 1.0L;
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

std::string ScreenSizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

std::string NameOrUnknown(const std::optional<std::string>& name) {
  // size() counts bytes, so a name in multi-byte letters reaches the limit with fewer than 255
  // characters. An empty name is returned as it is.
  if (!name || name->size() > kLongestName) return "Unknown";
  return *name;
}

std::string ComputerNameText(SystemFacts& system) { return NameOrUnknown(system.ComputerName()); }

std::string UserNameText(SystemFacts& system) { return NameOrUnknown(system.UserName()); }

std::string MemoryMbText(std::uint64_t bytes) { return std::to_string(bytes / kBytesPerMb) + " MB"; }

std::string RamMbText(std::uint64_t bytes) { return std::to_string(bytes / kBytesPerMb + 1) + " MB"; }

std::string MemoryPercentText(std::int64_t percent) { return std::to_string(percent) + "%"; }

std::string DiskPercentText(std::int64_t percent) { return std::to_string(percent) + " %"; }

// The zero test comes first because the total is the divisor. With 7 of 8 units available the free
// share is 87.5, leaving 12.5, which rounds to 12.
std::int64_t SwapUsePercent(std::uint64_t availPageFile, std::uint64_t totalPageFile) {
  if (totalPageFile == 0) return 0;
  const long double freeShare =
      static_cast<long double>(availPageFile) / static_cast<long double>(totalPageFile) * 100.0L;
  return RoundHalfToEven(100.0L - freeShare);
}

}  // namespace quarvelin
