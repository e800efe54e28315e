#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drives/fixed_totals.h"
#include "drives/measurable_sizes.h"
#include "platform/drive_system.h"

// The drives as one survey found them, and the three ways the terminal view prints them.
namespace quarvelin {

// One drive record with its fields read, as the window reads them, and where it is mounted.
struct DriveViewRow {
  std::string drive;
  int kind = kDriveUnknown;
  bool unreachable = false;
  std::string mountPoint;
  std::string label;
  std::string fileSystem;
  std::string serial;
  std::int64_t totalKb = 0;  // 0: the drive cannot be measured
  std::int64_t freeKb = 0;

  bool Measurable() const { return !unreachable && SizesMeasurable(totalKb, freeKb); }
};

struct DriveSurvey {
  std::vector<std::string> records;  // exactly as CollectDriveRecords wrote them
  std::vector<DriveViewRow> rows;    // one per record, in the same order
  FixedTotals fixedTotals;           // summed over the fixed drives as the window sums them
};

// One survey of the drives, the way the window's refresh makes it. With all, CD-ROM and
// removable drives are included.
DriveSurvey SurveyDrives(DriveSystem& system, bool all);

// The drive kind's name: "Fixed", "Network", "RAM Disk", ...
std::string_view KindName(int kind);

struct TableStyle {
  bool colour = false;    // used shares at or above the warning level in red
  int warningLevel = 90;  // percent
};

// The table for people: a heading line, a line per drive and the TOTAL line over the fixed drives.
std::string FormatTable(const DriveSurvey& survey, const TableStyle& style);
// The drive records, one a line.
std::string FormatRecords(const DriveSurvey& survey);
// One JSON object: "drives" (an object per drive) and "fixedTotals", with a line end.
std::string FormatJson(const DriveSurvey& survey);

}  // namespace quarvelin
