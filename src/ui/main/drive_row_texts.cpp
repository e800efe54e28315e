#include "ui/main/drive_row_texts.h"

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

std::string SizeCellText(std::int64_t kb) { return kb == 0 ? std::string() : KbText(kb); }

std::string TotalsHint(const FixedTotals& totals) {
  return "Total Space: " + WholeMbNumber(totals.totalKB) + " MB, Total Free: " + WholeMbNumber(totals.freeKB) +
         " MB, Total Used: " + WholeMbNumber(totals.usedKB) + " MB";
}

}  // namespace quarvelin
