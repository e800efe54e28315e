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

// The drive kind as a screen reader names it ("Fixed", "Network", "RAM Disk"); the code's sign
// (unreachable) is ignored. "Unknown" for codes outside the table.
std::string_view KindNameOfType(std::int64_t typeCode);

// What a screen reader says for a drive row, e.g. "C: (/), Fixed, 258 019 MB total, 77 959 MB free,
// 70 % used". An unreachable drive (negative code) says "not reachable", one that cannot be measured
// "size unknown", one whose folder is gone "folder missing", instead of its sizes. A forecast given
// follows the sizes as a sentence of its own ("70 % used. At this rate full in about 3 days").
std::string DriveRowReading(std::string_view caption, std::int64_t typeCode, std::int64_t totalKB, std::int64_t freeKB,
                            std::string_view forecast = {});

// What a screen reader says for the TOTAL row: "Total of all fixed drives, N MB total, N MB free, N % used".
std::string TotalsRowReading(const FixedTotals& totals);

// A size cell of the drive list: empty for 0 KB, else KbText.
std::string SizeCellText(std::int64_t kb);

// The totals list's hint: "Total Space: N MB, Total Free: N MB, Total Used: N MB", each N the
// grouped whole-MB number that MbText shows.
std::string TotalsHint(const FixedTotals& totals);

}  // namespace quarvelin
