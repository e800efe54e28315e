#pragma once

#include <cstdint>

namespace quarvelin {

// The sizes of all fixed drives as the latest refresh summed them, in KB (see SumFixedDrives).
struct FixedTotals {
  std::int64_t totalKB = 0;
  std::int64_t freeKB = 0;
  std::int64_t usedKB = 0;
  std::uint8_t utilizationPercent = 0;
};

}  // namespace quarvelin
