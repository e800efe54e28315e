#pragma once

#include <cstdint>

#include "drives/drive_type_code.h"

namespace quarvelin {

// The sizes of all fixed drives as the latest refresh summed them, in KB.
struct FixedTotals {
  std::int64_t totalKB = 0;
  std::int64_t freeKB = 0;
  std::int64_t usedKB = 0;
  std::uint8_t utilizationPercent = 0;
};

// Whether a drive counts in the fixed totals: a reachable fixed drive.
inline bool CountsInFixedTotals(const DriveTypeReading& type) { return type.fixed; }

// Adds one drive's sizes when it counts in the totals, then brings the used size and the share in
// use up to date (also when it does not count).
void AddToFixedTotals(FixedTotals& totals, const DriveTypeReading& type, std::int64_t totalKB, std::int64_t freeKB);

}  // namespace quarvelin
