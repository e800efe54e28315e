/*
 * Holds the single table of drive columns and the functions that fill it. An entry pairs a
 * function for the terminal cell with one for the JSON value, and either may be missing; the
 * shorter lists below pick columns from the table by name. A figure that is not known becomes "-"
 * in a cell and null in JSON. SizeText and CountText apply the chosen units to the cells, while
 * JSON keeps plain numbers.
 */
#include "cli/drive_columns.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "cli/drive_forecasts.h"
#include "cli/human_size.h"
#include "cli/terminal_text.h"
#include "drives/size_texts.h"

namespace quarvelin {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kNone = "-";

std::string PercentText(int percent) { return std::to_string(percent) + "%"; }

// For fields where an empty string means that there is no value.
Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// A byte figure of a measured drive, or "-".
template <std::int64_t (*Bytes)(const DriveBytes&), std::int64_t (*Kb)(const SurveyedDrive&)>
std::string SizeCell(const SurveyedDrive& drive, const CellUnits& units) {
  // Bytes and Kb read the same figure from two sources, and SizeText picks one by the units.
  // drive.bytes is dereferenced only behind Measurable().
  return drive.Measurable() ? SizeText(Bytes(*drive.bytes), Kb(drive), units) : std::string(kNone);
}

// Takes no units: the JSON value is the exact byte count whatever the table shows.
template <std::int64_t (*Bytes)(const DriveBytes&)>
Json SizeJson(const SurveyedDrive& drive) {
  return drive.Measurable() ? Json(Bytes(*drive.bytes)) : Json(nullptr);
}

// These readers are passed as template arguments, so each SizeCell or SizeJson is a plain function
// whose address fits DriveColumn's pointers.
std::int64_t TotalOf(const DriveBytes& bytes) { return bytes.total; }
std::int64_t FreeOf(const DriveBytes& bytes) { return bytes.free; }
std::int64_t AvailableOf(const DriveBytes& bytes) { return bytes.available; }
std::int64_t UsedOf(const DriveBytes& bytes) { return bytes.Used(); }
std::int64_t TotalKbOf(const SurveyedDrive& drive) { return drive.totalKb; }
std::int64_t FreeKbOf(const SurveyedDrive& drive) { return drive.freeKb; }
// In the window's units Used and Free both come from freeKb, so they add up to Total: 1000 KB with
// 400 free gives 600 used. The byte units take DriveBytes::Used() instead.
std::int64_t UsedKbOf(const SurveyedDrive& drive) { return drive.totalKb - drive.freeKb; }

// The mount point, and the label where the file system has one.
std::string PlaceText(const SurveyedDrive& drive, const CellUnits&) {
  // "/srv" with the label "data" gives "/srv (data)"; without a mount point it is "(data)" alone,
  // with no leading space.
  std::string place = SafeText(drive.mountPoint);
  if (!drive.label.empty()) {
    if (!place.empty()) place += ' ';
    place.append("(").append(SafeText(drive.label)).append(")");
  }
  return place;
}

// Unreachable is tested first, so that such a drive gets its own word rather than the general "not
// measurable".
std::string ShareText(const SurveyedDrive& drive, const CellUnits&) {
  if (drive.unreachable) return "unreachable";
  if (!drive.Measurable()) return "not measurable";
  return PercentText(drive.UsedShare());
}

// The same share as ShareText, but with "-" in place of the words when there is none.
std::string PercentCell(const SurveyedDrive& drive, const CellUnits&) {
  return drive.Measurable() ? PercentText(drive.UsedShare()) : std::string(kNone);
}

template <std::string SurveyedDrive::*Field>
std::string TextCell(const SurveyedDrive& drive, const CellUnits&) {
  return SafeText(drive.*Field);
}

// An empty field stays an empty string in JSON; TextOrNullJson is the variant that writes null.
// The text goes out without SafeText, which is for the cells.
template <std::string SurveyedDrive::*Field>
Json TextJson(const SurveyedDrive& drive) {
  return Json(drive.*Field);
}

template <std::string SurveyedDrive::*Field>
Json TextOrNullJson(const SurveyedDrive& drive) {
  return TextOrNull(drive.*Field);
}

// The letter; "-" (null in JSON) for a drive listed after Z:, which has none.
std::string DriveCell(const SurveyedDrive& drive, const CellUnits&) {
  return drive.drive.empty() ? std::string(kNone) : drive.drive;
}

std::string KindCell(const SurveyedDrive& drive, const CellUnits&) { return std::string(KindName(drive.kind)); }

// A file system that reports a total of 0 counts as having no inodes. The inode cells and JSON
// values ask this before they dereference drive.inodes.
bool HasInodes(const SurveyedDrive& drive) { return drive.Measurable() && drive.inodes && drive.inodes->total > 0; }

std::int64_t InodesOf(const DriveInodes& inodes) { return inodes.total; }
std::int64_t InodesUsedOf(const DriveInodes& inodes) { return inodes.Used(); }
std::int64_t InodesFreeOf(const DriveInodes& inodes) { return inodes.free; }

// Only units.sizes matters here: the block size has no bearing on a count.
template <std::int64_t (*Count)(const DriveInodes&)>
std::string InodeCell(const SurveyedDrive& drive, const CellUnits& units) {
  return HasInodes(drive) ? CountText(Count(*drive.inodes), units.sizes) : std::string(kNone);
}

template <std::int64_t (*Count)(const DriveInodes&)>
Json InodeJson(const SurveyedDrive& drive) {
  return HasInodes(drive) ? Json(Count(*drive.inodes)) : Json(nullptr);
}

std::string InodePercentCell(const SurveyedDrive& drive, const CellUnits&) {
  if (!HasInodes(drive)) return std::string(kNone);
  return PercentText(CeilingPercent(drive.inodes->Used(), drive.inodes->free));
}

Json InodePercentJson(const SurveyedDrive& drive) {
  return HasInodes(drive) ? Json(CeilingPercent(drive.inodes->Used(), drive.inodes->free)) : Json(nullptr);
}

// While filling: the time to full and the fill rate; null otherwise (history too short, not filling).
std::string FullInCell(const SurveyedDrive& drive, const CellUnits&) { return FullInColumnText(ForecastOf(drive)); }
// Seconds until the drive is full, left as a number; the cell's wording comes from
// FullInColumnText.
Json FullInJson(const SurveyedDrive& drive) {
  const FillForecast forecast = ForecastOf(drive);
  return forecast.fullInSeconds ? Json(*forecast.fullInSeconds) : Json(nullptr);
}
// The rate is dereferenced only in the filling state, and rounded so that JSON gets a whole number
// of bytes.
Json FillRateJson(const SurveyedDrive& drive) {
  const FillForecast forecast = ForecastOf(drive);
  return forecast.state == FillState::kFilling ? Json(std::llround(*forecast.fillBytesPerDay)) : Json(nullptr);
}

// The order here is the order of the JSON keys. An entry without a name is for JSON only and has
// no text function; one without a jsonKey is for tables only and has no json function. Names must
// be unique, since FindDriveColumn returns the first match, and a renamed column must be renamed
// in the lists below too.
const std::array kColumns{
    DriveColumn{"drive", "Drive", "drive", false, false, DriveCell, TextOrNullJson<&SurveyedDrive::drive>},
    DriveColumn{"target", "Mounted on", "mountPoint", false, true, TextCell<&SurveyedDrive::mountPoint>,
                TextJson<&SurveyedDrive::mountPoint>},
    DriveColumn{"place", "Mounted on / label", "", false, true, PlaceText, nullptr},
    DriveColumn{"label", "Label", "label", false, true, TextCell<&SurveyedDrive::label>,
                TextJson<&SurveyedDrive::label>},
    DriveColumn{"source", "Source", "source", false, true, TextCell<&SurveyedDrive::source>,
                TextOrNullJson<&SurveyedDrive::source>},
    DriveColumn{"fstype", "File system", "fileSystem", false, false, TextCell<&SurveyedDrive::fileSystem>,
                TextJson<&SurveyedDrive::fileSystem>},
    DriveColumn{"serial", "Serial", "serial", false, false, TextCell<&SurveyedDrive::serial>,
                TextOrNullJson<&SurveyedDrive::serial>},
    DriveColumn{"", "", "kind", false, false, nullptr, [](const SurveyedDrive& drive) { return Json(drive.kind); }},
    DriveColumn{"kind", "Kind", "kindName", false, false, KindCell,
                [](const SurveyedDrive& drive) { return Json(KindName(drive.kind)); }},
    DriveColumn{"", "", "unreachable", false, false, nullptr,
                [](const SurveyedDrive& drive) { return Json(drive.unreachable); }},
    DriveColumn{"size", "Total", "totalBytes", true, false, SizeCell<TotalOf, TotalKbOf>, SizeJson<TotalOf>},
    // freeBytes is the free space as the window shows it (free to the caller), as it always was.
    DriveColumn{"", "", "freeBytes", false, false, nullptr, SizeJson<AvailableOf>},
    DriveColumn{"", "", "freeWithReserveBytes", false, false, nullptr, SizeJson<FreeOf>},
    DriveColumn{"avail", "Free", "availableBytes", true, false, SizeCell<AvailableOf, FreeKbOf>, SizeJson<AvailableOf>},
    DriveColumn{"used", "Used", "usedBytes", true, false, SizeCell<UsedOf, UsedKbOf>, SizeJson<UsedOf>},
    DriveColumn{
        "pcent", "Use%", "usedPercent", true, false, PercentCell,
        [](const SurveyedDrive& drive) { return drive.Measurable() ? Json(drive.UsedShare()) : Json(nullptr); }},
    DriveColumn{"share", "Used", "", false, false, ShareText, nullptr},
    DriveColumn{"", "", "fillBytesPerDay", false, false, nullptr, FillRateJson},
    DriveColumn{"fullin", "Full in", "fullInSeconds", true, false, FullInCell, FullInJson},
    DriveColumn{"itotal", "Inodes", "inodes", true, false, InodeCell<InodesOf>, InodeJson<InodesOf>},
    DriveColumn{"iused", "IUsed", "inodesUsed", true, false, InodeCell<InodesUsedOf>, InodeJson<InodesUsedOf>},
    DriveColumn{"iavail", "IFree", "inodesFree", true, false, InodeCell<InodesFreeOf>, InodeJson<InodesFreeOf>},
    DriveColumn{"ipcent", "IUse%", "inodesUsedPercent", true, false, InodePercentCell, InodePercentJson},
    DriveColumn{"", "", "readOnly", false, false, nullptr,
                [](const SurveyedDrive& drive) { return drive.Measurable() ? Json(drive.readOnly) : Json(nullptr); }},
};

// These lists hold names, not pointers, so a misspelt one would show up only at run time, as a
// nullptr from FindDriveColumn.
constexpr std::array<std::string_view, 7> kDefaultTable{"drive", "place", "fstype", "kind", "size", "avail", "share"};
constexpr std::array<std::string_view, 7> kInodeTable{"drive", "place",  "fstype", "itotal",
                                                      "iused", "iavail", "ipcent"};
// Together with kNamedOnlyFields this covers each named column exactly once; a new named column
// belongs in one of the two.
constexpr std::array<std::string_view, 15> kOutputFields{"source", "fstype", "itotal", "iused", "iavail",
                                                         "ipcent", "size",   "used",   "avail", "pcent",
                                                         "target", "drive",  "kind",   "label", "serial"};
// PrintsForecasts looks for "fullin" by this literal name to decide whether forecasts are needed.
constexpr std::array kNamedOnlyFields{
    NamedField{"place", "the mount point and label"},
    NamedField{"share", "the used share, or why it is not known"},
    NamedField{"fullin", "when the drive will be full at its recent rate"},
};

}  // namespace

std::span<const DriveColumn> DriveColumns() { return kColumns; }

const DriveColumn* FindDriveColumn(std::string_view name) {
  // Without this, an empty name would match the first JSON-only entry, whose text function is
  // null.
  if (name.empty()) return nullptr;
  const auto found = std::find_if(kColumns.begin(), kColumns.end(), [&](const auto& c) { return c.name == name; });
  return found == kColumns.end() ? nullptr : &*found;
}

std::span<const std::string_view> DefaultTableColumns() { return kDefaultTable; }

std::span<const std::string_view> InodeTableColumns() { return kInodeTable; }

std::span<const std::string_view> OutputFieldNames() { return kOutputFields; }

std::span<const NamedField> NamedOnlyFields() { return kNamedOnlyFields; }

std::string SizeText(std::int64_t bytes, std::int64_t kb, const CellUnits& units) {
  switch (units.sizes) {
    case SizeUnits::kBinary:
      return HumanSize(bytes, 1024);
    case SizeUnits::kDecimal:
      return HumanSize(bytes, 1000);
    // With 1024-byte blocks, 2048 bytes give 2 and 2049 give 3. Adding the remainder's block after
    // the division avoids the overflow that adding blockSize - 1 first could cause. blockSize must
    // not be 0.
    case SizeUnits::kBlocks:
      // Whole blocks, rounded up, as df counts them.
      return std::to_string(bytes / units.blockSize + (bytes % units.blockSize > 0 ? 1 : 0));
    // The window's units leave the switch for KbText below, the one case that uses kb.
    case SizeUnits::kWindow:
      break;
  }
  return KbText(kb);
}

// Blocks and the window's units both print the plain number, as neither has a meaning for a count.
std::string CountText(std::int64_t count, SizeUnits units) {
  if (units == SizeUnits::kBinary) return HumanSize(count, 1024);
  if (units == SizeUnits::kDecimal) return HumanSize(count, 1000);
  return std::to_string(count);
}

std::string BlockSizeName(std::int64_t blockSize) {
  constexpr std::string_view kLetters = "KMGTPE";
  // 1024 is tried first. 1048576 divides by it twice and gives "1M"; 1000000 does not divide at
  // all, so base 1000 gives "1MB". 1024000 divides by 1024 once and gives "1000K". 512 divides by
  // neither and is printed as it is.
  for (const std::int64_t base : {1024, 1000}) {
    std::int64_t amount = blockSize;
    std::size_t power = 0;
    // The bound on power keeps the index into kLetters in range.
    while (power < kLetters.size() && amount % base == 0) {
      amount /= base;
      ++power;
    }
    if (power == 0) continue;
    std::string name = std::to_string(amount);
    if (base == 1024) return name + kLetters[power - 1];
    // Only the decimal kilo is a small letter: 1000 gives "1kB", while 1024 gives "1K".
    return name + (power == 1 ? 'k' : kLetters[power - 1]) + "B";
  }
  return std::to_string(blockSize);
}

// The whole is used plus available, not the total, so space in neither figure is left out of the
// share.
int CeilingPercent(std::int64_t used, std::int64_t available) {
  const std::int64_t whole = used + available;
  if (whole <= 0) return -1;
  // used x 100 / whole, rounded up, without leaving the 64-bit range.
  const long double share = static_cast<long double>(used) * 100 / static_cast<long double>(whole);
  // The cast drops the fraction, and one is added if there was any: 1 used and 2 available is
  // 33.3, shown as 34. So 999 used and 1 available already reads 100.
  const auto percent = static_cast<int>(share);
  return share > percent ? percent + 1 : percent;
}

}  // namespace quarvelin
