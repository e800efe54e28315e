#include "ui/main/drive_row_texts.h"

#include <string>

#include "drives/size_texts.h"

namespace quarvelin {
namespace {

// MbText without its " MB", so that the hint shows exactly the numbers of the TOTAL row.
std::string WholeMbNumber(std::int64_t kb) {
  std::string text = MbText(kb);
  text.resize(text.size() - 3);
  return text;
}

}  // namespace

int IconIndexOfType(std::int64_t typeCode) {
  switch (typeCode) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 5:
      return 0;
    case 6:
      return 4;
    default:
      return 1;
  }
}

std::string_view HeadingSuffixOfType(std::int64_t typeCode) {
  switch (typeCode) {
    case 2:
      return " - Removable";
    case 3:
      return " - Fixed";
    case 4:
      return " - Remote / Network";
    case 5:
      return " - CD-ROM";
    case 6:
      return " - RAM Disk";
    default:
      return {};
  }
}

std::string_view KindNameOfType(std::int64_t typeCode) {
  switch (typeCode < 0 ? -typeCode : typeCode) {
    case 2:
      return "Removable";
    case 3:
      return "Fixed";
    case 4:
      return "Network";
    case 5:
      return "CD-ROM";
    case 6:
      return "RAM Disk";
    default:
      return "Unknown kind";
  }
}

std::string DriveRowReading(std::string_view caption, std::int64_t typeCode, std::int64_t totalKB,
                            std::int64_t freeKB) {
  std::string reading(caption);
  reading += ", ";
  if (typeCode == 1 || typeCode == -1) {
    reading += "folder missing";
    return reading;
  }
  reading += KindNameOfType(typeCode);
  if (typeCode < 0) return reading + ", not reachable";
  if (totalKB <= 0 || freeKB < 0) return reading + ", size unknown";
  reading += ", " + KbText(totalKB) + " total, " + KbText(freeKB) + " free, ";
  return reading + std::to_string(UsedPercent(freeKB, totalKB)) + " % used";
}

std::string TotalsRowReading(const FixedTotals& totals) {
  std::string reading =
      "Total of all fixed drives, " + MbText(totals.totalKB) + " total, " + MbText(totals.freeKB) + " free";
  if (totals.totalKB > 0) reading += ", " + std::to_string(totals.utilizationPercent) + " % used";
  return reading;
}

std::string SizeCellText(std::int64_t kb) { return kb == 0 ? std::string() : KbText(kb); }

std::string TotalsHint(const FixedTotals& totals) {
  return "Total Space: " + WholeMbNumber(totals.totalKB) + " MB, Total Free: " + WholeMbNumber(totals.freeKB) +
         " MB, Total Used: " + WholeMbNumber(totals.usedKB) + " MB";
}

}  // namespace quarvelin
