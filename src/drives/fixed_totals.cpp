/*
 * Adds a drive's sizes to the running totals when its type counts, then derives the used size and
 * percentage again from the sums.
 */
#include "drives/fixed_totals.h"

#include "drives/size_texts.h"

namespace quarvelin {

void AddToFixedTotals(FixedTotals& totals, const DriveTypeReading& type, std::int64_t totalKB, std::int64_t freeKB) {
  if (CountsInFixedTotals(type)) {
    totals.totalKB += totalKB;
    totals.freeKB += freeKB;
  }
  totals.usedKB = totals.totalKB - totals.freeKB;
  totals.utilizationPercent = static_cast<std::uint8_t>(UsedPercent(totals.freeKB, totals.totalKB));
}

}  // namespace quarvelin
