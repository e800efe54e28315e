/*
 * Turns drive records into typed rows and sums the totals of the fixed drives. SurveyDrives
 * collects the records, DriveOfRecord builds a row from each, adding exact bytes from the system
 * and mount details from the origins when given, and SumFixedTotals closes the survey. The sums
 * depend only on the rows, so they can be made again after rows are removed.
 */
#include "cli/drive_survey.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "drives/collect_drive_records.h"
#include "drives/drive_record.h"
#include "drives/size_texts.h"

namespace quarvelin {
namespace {

// A field that does not read as a number becomes 0, which the row takes as not measurable.
std::int64_t NumberOf(std::string_view field) { return ReadRecordNumber(field).value_or(0); }

// The exact figures of a drive the record shows as measured; the system answers from its survey.
std::optional<DriveBytes> ExactBytes(DriveSystem& system, char letter, const std::optional<DriveOrigin>& origin) {
  // A query that throws costs this drive its exact bytes, not the whole survey its result.
  try {
    const auto total = system.TotalBytes(letter);
    const auto available = system.FreeBytesForCaller(letter);
    if (!total || !available || *total <= 0) return std::nullopt;
    DriveBytes bytes{*total, *available, *available};
    // Until the origin tells the root reserve apart, free equals available.
    if (origin && origin->allFreeBytes) bytes.free = *origin->allFreeBytes;
    return bytes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The record names a file system without a label by its mount point.
std::string OwnLabel(std::string_view recordLabel, const std::string& mountPoint) {
  std::string mountPointField;
  AppendFieldText(mountPointField, mountPoint);
  return recordLabel == mountPointField ? std::string() : std::string(recordLabel);
}

SurveyedDrive DriveOfRecord(DriveSystem& system, std::string record, DriveOrigins* origins) {
  SurveyedDrive row;
  const DriveRecordFields fields = SplitDriveRecord(record);
  // An empty drive field gives a zero letter, and every question asked by letter is then skipped.
  const char letter = fields.drive.empty() ? '\0' : fields.drive.front();
  row.drive = fields.drive;
  row.type = ReadDriveTypeCode(fields.typeCode);
  row.kind = row.type.kind;
  row.unreachable = row.type.unreachable;
  row.mountPoint = letter ? system.RootFolder(letter) : std::string();
  const std::optional<DriveOrigin> origin = origins && letter ? origins->OriginOf(letter) : std::nullopt;
  row.fileSystem = origin && !origin->fileSystem.empty() ? origin->fileSystem : std::string(fields.fileSystem);
  if (origin) {
    row.source = origin->source;
    row.device = origin->device;
  }
  row.label = OwnLabel(fields.label, row.mountPoint);
  row.serial = fields.serial;
  row.totalKb = NumberOf(fields.totalKb);
  row.freeKb = NumberOf(fields.freeKb);
  // A drive that is unreachable or shows no size is not asked for its bytes. They also stay empty
  // when the query fails, and Measurable() is then false despite a positive totalKb.
  if (!row.unreachable && row.totalKb > 0 && letter) row.bytes = ExactBytes(system, letter, origin);
  if (origin && !row.unreachable) {
    row.inodes = origin->inodes;
    row.readOnly = origin->readOnly;
  }
  // Moved last, as the lines above still read the fields split from this string.
  row.record = std::move(record);
  return row;
}

// Sums held at the largest byte count: only absurd figures reach it.
void AddSaturated(std::int64_t& sum, std::int64_t value) {
  // The builtin stores the wrapped sum even when it overflows, so that must be replaced. Overflow
  // needs two operands of the same sign, so the sign of value tells which limit was passed.
  if (__builtin_add_overflow(sum, value, &sum)) sum = value < 0 ? INT64_MIN : INT64_MAX;
}

}  // namespace

int SurveyedDrive::UsedShare() const { return Measurable() ? UsedPercent(bytes->available, bytes->total) : 0; }

DriveSurvey SurveyDrives(DriveSystem& system, bool all, DriveOrigins* origins) {
  std::vector<std::string> records;
  CollectDriveRecords(system, records, all, all);
  DriveSurvey survey;
  survey.rows.reserve(records.size());
  for (std::string& record : records) survey.rows.push_back(DriveOfRecord(system, std::move(record), origins));
  SumFixedTotals(survey);
  return survey;
}

void SumFixedTotals(DriveSurvey& survey) {
  survey.fixedTotals = FixedTotals{};
  survey.fixedBytes = DriveBytes{};
  for (const SurveyedDrive& row : survey.rows) {
    AddToFixedTotals(survey.fixedTotals, row.type, row.totalKb, row.freeKb);
    // A row without exact bytes adds nothing here although its KB figures were handed on above, so
    // the two totals may cover different drives.
    if (!CountsInFixedTotals(row.type) || !row.bytes) continue;
    AddSaturated(survey.fixedBytes.total, row.bytes->total);
    AddSaturated(survey.fixedBytes.free, row.bytes->free);
    AddSaturated(survey.fixedBytes.available, row.bytes->available);
  }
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

}  // namespace quarvelin
