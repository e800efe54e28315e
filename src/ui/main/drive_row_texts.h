#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "drives/fixed_totals.h"

namespace quarvelin {

// The picture of a drive kind in the list's images: CD-ROM 0, removable 3, network 2, RAM disk 4,
// everything else (fixed, unknown, unreachable "-n" codes) 1.
int IconIndexOfType(std::int64_t typeCode);

// The panel heading's ending for a drive kind (" - Fixed"), empty for codes outside the table.
std::string_view HeadingSuffixOfType(std::int64_t typeCode);

// A size cell of the drive list: empty for 0 KB, else KbText.
std::string SizeCellText(std::int64_t kb);

// The totals list's hint: "Total Space: N MB, Total Free: N MB, Total Used: N MB", each N the
// grouped whole-MB number that MbText shows.
std::string TotalsHint(const FixedTotals& totals);

}  // namespace quarvelin
