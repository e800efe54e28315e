#include "cli/drive_view.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "drives/collect_drive_records.h"
#include "drives/drive_record.h"
#include "drives/size_texts.h"

namespace quarvelin {
namespace {

constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kColourEnd = "\x1b[0m";
constexpr std::string_view kColumnGap = "  ";

std::int64_t NumberOf(std::string_view field) { return ReadRecordNumber(field).value_or(0); }

// KB x 1024, held at the largest byte count (a sum of KB counts can exceed it).
std::int64_t BytesOfKb(std::int64_t kb) {
  std::int64_t bytes = 0;
  if (__builtin_mul_overflow(kb, std::int64_t{1024}, &bytes))
    return kb < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return bytes;
}

DriveViewRow RowOfRecord(std::string_view record, std::string mountPoint) {
  const DriveRecordFields fields = SplitDriveRecord(record);
  DriveViewRow row;
  row.drive = fields.drive;
  row.unreachable = fields.typeCode.starts_with('-');
  const std::int64_t code = NumberOf(fields.typeCode);
  row.kind = static_cast<int>(std::clamp<std::int64_t>(row.unreachable ? -code : code, 0, 99));
  row.mountPoint = std::move(mountPoint);
  row.label = fields.label;
  row.fileSystem = fields.fileSystem;
  row.serial = fields.serial;
  row.totalKb = NumberOf(fields.totalKb);
  row.freeKb = NumberOf(fields.freeKb);
  return row;
}

// The window's rule: the sizes of records whose type code is exactly "3".
void AddToFixedTotals(std::string_view record, const DriveViewRow& row, FixedTotals& totals) {
  if (SplitDriveRecord(record).typeCode == "3") {
    totals.totalKB += row.totalKb;
    totals.freeKB += row.freeKb;
  }
  totals.usedKB = totals.totalKB - totals.freeKB;
  totals.utilizationPercent = static_cast<std::uint8_t>(UsedPercent(totals.freeKB, totals.totalKB));
}

// Characters a terminal would act on become "?", so a mount point cannot move the cursor.
std::string PrintableText(std::string_view text) {
  std::string printable(text);
  for (char& c : printable) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return printable;
}

// Columns on a terminal: one per UTF-8 sequence (continuation bytes take none).
std::size_t DisplayWidth(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

enum Column { kDrive, kPlace, kFileSystem, kKind, kTotal, kFree, kUsed, kColumns };
using Line = std::array<std::string, kColumns>;
constexpr std::array<bool, kColumns> kRightAligned{false, false, false, false, true, true, false};

// The mount point, and the label where the file system has one (the record names an unlabelled
// file system by its mount point, written as a record field).
std::string PlaceText(const DriveViewRow& row) {
  std::string place = PrintableText(row.mountPoint);
  std::string mountPointField;
  AppendFieldText(mountPointField, row.mountPoint);
  if (!row.label.empty() && row.label != mountPointField) {
    if (!place.empty()) place += ' ';
    place += "(" + PrintableText(row.label) + ")";
  }
  return place;
}

std::string PercentText(int percent) { return std::to_string(percent) + "%"; }

Line DriveLine(const DriveViewRow& row) {
  Line line{row.drive, PlaceText(row), PrintableText(row.fileSystem), std::string(KindName(row.kind)), "-", "-", ""};
  if (row.unreachable) {
    line[kUsed] = "unreachable";
  } else if (!row.Measurable()) {
    line[kUsed] = "not measurable";
  } else {
    line[kTotal] = KbText(row.totalKb);
    line[kFree] = KbText(row.freeKb);
    line[kUsed] = PercentText(UsedPercent(row.freeKb, row.totalKb));
  }
  return line;
}

bool IsWarned(const DriveViewRow& row, const TableStyle& style) {
  return style.colour && row.Measurable() && UsedPercent(row.freeKb, row.totalKb) >= style.warningLevel;
}

void AppendLine(std::string& out, const Line& line, const std::array<std::size_t, kColumns>& widths, bool red) {
  for (std::size_t column = 0; column < kColumns; ++column) {
    const std::string& cell = line[column];
    const std::size_t pad = widths[column] - DisplayWidth(cell);
    if (column > 0) out += kColumnGap;
    if (column + 1 == kColumns) {
      // The last column is not padded, so no line ends in blanks.
      if (red) out += kRed;
      out += cell;
      if (red) out += kColourEnd;
    } else if (kRightAligned[column]) {
      out.append(pad, ' ').append(cell);
    } else {
      out.append(cell).append(pad, ' ');
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

nlohmann::ordered_json SizeOrNull(bool measurable, std::int64_t kb) {
  return measurable ? nlohmann::ordered_json(BytesOfKb(kb)) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

nlohmann::ordered_json JsonOfRow(const DriveViewRow& row) {
  const bool measurable = row.Measurable();
  nlohmann::ordered_json drive;
  drive["drive"] = row.drive;
  drive["mountPoint"] = row.mountPoint;
  drive["label"] = row.label;
  drive["fileSystem"] = row.fileSystem;
  drive["serial"] = TextOrNull(row.serial);
  drive["kind"] = row.kind;
  drive["kindName"] = KindName(row.kind);
  drive["unreachable"] = row.unreachable;
  drive["totalBytes"] = SizeOrNull(measurable, row.totalKb);
  drive["freeBytes"] = SizeOrNull(measurable, row.freeKb);
  drive["usedPercent"] =
      measurable ? nlohmann::ordered_json(UsedPercent(row.freeKb, row.totalKb)) : nlohmann::ordered_json(nullptr);
  return drive;
}

}  // namespace

DriveSurvey SurveyDrives(DriveSystem& system, bool all) {
  DriveSurvey survey;
  CollectDriveRecords(system, survey.records, all, all);
  survey.rows.reserve(survey.records.size());
  for (const std::string& record : survey.records) {
    const std::string_view drive = SplitDriveRecord(record).drive;
    std::string mountPoint = drive.empty() ? std::string() : system.RootFolder(drive.front());
    survey.rows.push_back(RowOfRecord(record, std::move(mountPoint)));
    AddToFixedTotals(record, survey.rows.back(), survey.fixedTotals);
  }
  return survey;
}

std::string_view KindName(int kind) {
  switch (kind) {
    case kDriveNoRootDir:
      return "No root";
    case kDriveRemovable:
      return "Removable";
    case kDriveFixed:
      return "Fixed";
    case kDriveRemote:
      return "Network";
    case kDriveCdRom:
      return "CD-ROM";
    case kDriveRamDisk:
      return "RAM Disk";
    default:
      return "Unknown";
  }
}

std::string FormatTable(const DriveSurvey& survey, const TableStyle& style) {
  std::vector<Line> lines;
  lines.reserve(survey.rows.size() + 2);
  lines.push_back({"Drive", "Mounted on / label", "File system", "Kind", "Total", "Free", "Used"});
  for (const DriveViewRow& row : survey.rows) lines.push_back(DriveLine(row));
  const FixedTotals& totals = survey.fixedTotals;
  lines.push_back({"TOTAL", "fixed drives", "", "", MbText(totals.totalKB), MbText(totals.freeKB),
                   PercentText(totals.utilizationPercent)});

  std::array<std::size_t, kColumns> widths{};
  for (const Line& line : lines)
    for (std::size_t column = 0; column < kColumns; ++column)
      widths[column] = std::max(widths[column], DisplayWidth(line[column]));

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only drive lines turn red: the window's totals gauge ignores the warning level too.
    const bool red = i > 0 && i <= survey.rows.size() && IsWarned(survey.rows[i - 1], style);
    AppendLine(out, lines[i], widths, red);
  }
  return out;
}

std::string FormatRecords(const DriveSurvey& survey) {
  std::string out;
  for (const std::string& record : survey.records) out.append(record).push_back('\n');
  return out;
}

std::string FormatJson(const DriveSurvey& survey) {
  nlohmann::ordered_json document;
  document["drives"] = nlohmann::ordered_json::array();
  for (const DriveViewRow& row : survey.rows) document["drives"].push_back(JsonOfRow(row));
  const FixedTotals& totals = survey.fixedTotals;
  document["fixedTotals"] = {{"totalBytes", BytesOfKb(totals.totalKB)},
                             {"freeBytes", BytesOfKb(totals.freeKB)},
                             {"usedBytes", BytesOfKb(totals.usedKB)},
                             {"usedPercent", totals.utilizationPercent}};
  // Texts taken from the system that are not UTF-8 get the replacement character.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace quarvelin
