#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive_type_code.h"
#include "drives/fixed_totals.h"
#include "drives/measurable_sizes.h"
#include "platform/drive_system.h"

// The drives as one survey found them, typed: what every form of the terminal view prints from.
namespace quarvelin {

// Exact byte counts as the file system reported them.
struct DriveBytes {
  std::int64_t total = 0;
  std::int64_t free = 0;       // free blocks, with those kept for root
  std::int64_t available = 0;  // free to the calling user
  // In use as the caller sees it: root's reserved blocks count as used.
  std::int64_t Used() const { return total - available; }
};

// Inode counts as the file system reported them.
struct DriveInodes {
  std::int64_t total = 0;
  std::int64_t free = 0;
  std::int64_t Used() const { return total - free; }
};

// Where a drive's mount comes from, for a system that knows more than its drive records say.
struct DriveOrigin {
  std::string source;
  std::string fileSystem;
  dev_t device = 0;
  std::optional<std::int64_t> allFreeBytes;  // free with root's reserve; unknown: the free bytes for the caller
  std::optional<DriveInodes> inodes{};       // where the file system was measured
  bool readOnly = false;                     // mounted read-only, as the measuring found it
};

class DriveOrigins {
 public:
  virtual ~DriveOrigins() = default;
  virtual std::optional<DriveOrigin> OriginOf(char letter) = 0;
};

struct SurveyedDrive {
  std::string record;  // exactly as CollectDriveRecords wrote it
  std::string drive;   // "C:"
  DriveTypeReading type;
  int kind = kDriveUnknown;
  bool unreachable = false;
  std::string mountPoint;
  std::string source;      // empty where unknown
  std::string fileSystem;  // as the mount table names it, else as the volume does
  dev_t device = 0;        // 0 where unknown
  std::string label;       // the volume's own label; empty when it has none
  std::string serial;
  std::int64_t totalKb = 0;  // the record's figures, as the window shows them; 0: not measurable
  std::int64_t freeKb = 0;
  std::optional<DriveBytes> bytes;    // exact; empty when the drive was not measured
  std::optional<DriveInodes> inodes;  // empty when not measured (or the file system keeps no count)
  bool readOnly = false;

  bool Measurable() const { return !unreachable && SizesMeasurable(totalKb, freeKb) && bytes.has_value(); }
  // Used share in percent as the window rounds it; 0 when not measurable.
  int UsedShare() const;
};

struct DriveSurvey {
  std::vector<SurveyedDrive> rows;
  FixedTotals fixedTotals;  // KB, summed by the window's rule over the rows
  DriveBytes fixedBytes;    // the same drives' exact bytes
};

// One survey of the drives, the way the window's refresh makes it. With all, CD-ROM and
// removable drives are included. origins, when given, adds sources and file system types.
DriveSurvey SurveyDrives(DriveSystem& system, bool all, DriveOrigins* origins = nullptr);

// Sums the fixed totals again over the rows that are left (after a selection).
void SumFixedTotals(DriveSurvey& survey);

// The drive kind's name: "Fixed", "Network", "RAM Disk", ...
std::string_view KindName(int kind);

}  // namespace quarvelin
