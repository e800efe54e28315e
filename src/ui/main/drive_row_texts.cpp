/*
 * Turns a drive's type code and KB figures into a picture index, a heading ending, cell texts and
 * screen reader sentences, keeping no state. A negative code means an unreachable drive;
 * KindOfCode bounds codes only from above, so its callers deal with the sign first.
 */
#include "ui/main/drive_row_texts.h"

#include <string>

#include "drives/drive_kinds.h"
#include "drives/size_texts.h"

namespace quarvelin {
namespace {

// MbText without its " MB", so that the hint shows exactly the numbers of the TOTAL row.
std::string WholeMbNumber(std::int64_t kb) {
  std::string text = MbText(kb);
  // Relies on MbText ending in a three-character unit.
  text.resize(text.size() - 3);
  return text;
}

// A type code's kind within the kinds' table (codes beyond it read as the unknown kind there).
int KindOfCode(std::int64_t typeCode) { return typeCode > kDriveRamDisk ? kDriveUnknown : static_cast<int>(typeCode); }

}  // namespace

int IconIndexOfType(std::int64_t typeCode) { return typeCode < 0 ? 1 : KindInfo(KindOfCode(typeCode)).picture; }

std::string_view HeadingSuffixOfType(std::int64_t typeCode) {
  return typeCode < 0 ? std::string_view() : KindInfo(KindOfCode(typeCode)).headingSuffix;
}

std::string_view KindNameOfType(std::int64_t typeCode) {
  // Codes 3 and -3 give the same name.
  return KindInfo(KindOfCode(typeCode < 0 ? -typeCode : typeCode)).name;
}

std::string DriveRowReading(std::string_view caption, std::int64_t typeCode, std::int64_t totalKB, std::int64_t freeKB,
                            std::string_view forecast) {
  std::string reading(caption);
  reading += ", ";
  // Tested under both signs and before the others, so neither kind nor sizes are read out.
  if (typeCode == kDriveNoRootDir || typeCode == -kDriveNoRootDir) {
    reading += "folder missing";
    return reading;
  }
  reading += KindNameOfType(typeCode);
  if (typeCode < 0) return reading + ", not reachable";
  // A free size of 0 is valid, a full drive; a total of 0 is not and never reaches UsedPercent.
  if (totalKB <= 0 || freeKB < 0) return reading + ", size unknown";
  reading += ", " + KbText(totalKB) + " total, " + KbText(freeKB) + " free, ";
  reading += std::to_string(UsedPercent(freeKB, totalKB)) + " % used";
  if (!forecast.empty()) (reading += ". ") += forecast;
  return reading;
}

std::string TotalsRowReading(const FixedTotals& totals) {
  std::string reading =
      "Total of all fixed drives, " + MbText(totals.totalKB) + " total, " + MbText(totals.freeKB) + " free";
  // Without any capacity there is no meaningful percentage, so it is left out.
  if (totals.totalKB > 0) reading += ", " + std::to_string(totals.utilizationPercent) + " % used";
  return reading;
}

// Only exactly 0 gives an empty cell.
std::string SizeCellText(std::int64_t kb) { return kb == 0 ? std::string() : KbText(kb); }

std::string TotalsHint(const FixedTotals& totals) {
  return "Total Space: " + WholeMbNumber(totals.totalKB) + " MB, Total Free: " + WholeMbNumber(totals.freeKB) +
         " MB, Total Used: " + WholeMbNumber(totals.usedKB) + " MB";
}

}  // namespace quarvelin
