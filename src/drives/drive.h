#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drives/drive_type_code.h"
#include "drives/fixed_totals.h"
#include "platform/drive_system.h"

// One drive as one survey found it: what the drive list, the TOTAL row, the details pane, the
// full-drive notifications and the terminal view all read.
namespace quarvelin {

// Exact byte counts as the file system reported them.
struct DriveBytes {
  std::int64_t total = 0;
  std::int64_t free = 0;       // free blocks, with those kept for the administrator
  std::int64_t available = 0;  // free to the calling user
  // In use as the caller sees it: the administrator's reserve counts as used.
  std::int64_t Used() const { return total - available; }
};

struct Drive {
  char letter = '\0';  // 'A'..'Z'; '\0' for a drive listed after Z:
  std::string drive;   // "C:"; empty without a letter
  // The mount's identity: the same while the same mount holds the drive (see DriveOrigin).
  std::string identity;
  int typeNumber = kDriveUnknown;  // the kind as the drive table answered it, also outside the table
  DriveTypeReading type;           // kind and reachability, as the record's type code states them
  int kind = kDriveUnknown;        // typeNumber within the kinds' table, else the unknown kind
  bool unreachable = false;
  std::string mountPoint;  // empty where the system keeps none
  std::string source;      // empty where unknown
  std::string fileSystem;  // as the mount table names it, else as the volume does
  std::uint64_t device = 0;
  std::string uuid;
  // The name the drive list shows in brackets: the volume's label, or what the system names the
  // volume by; commas and control characters replaced as in the record.
  std::string volumeName;
  std::string volumeFileSystem;  // the file system as the volume names it: the details pane's "Type"
  std::string label;             // the volume's own label; empty when it has none
  std::string serial;            // "XXXX-XXXX"; empty when not read
  std::optional<std::uint32_t> serialNumber;
  // As measured: -1 where unreadable; a total of 0 is taken as 1.
  std::int64_t measuredTotalBytes = -1;
  std::int64_t measuredFreeBytes = -1;  // free to the calling user
  // The figures shown, in KB; 0 both when the drive cannot be measured (see Measurable).
  std::int64_t totalKb = 0;
  std::int64_t freeKb = 0;
  std::optional<DriveBytes> bytes;    // exact; only for a measurable drive
  std::optional<DriveInodes> inodes;  // empty when not measured (or the file system keeps no count)
  bool readOnly = false;              // mounted read-only, as the measuring found it

  // Reachable, with sizes a file system can have (SizesMeasurable).
  bool Measurable() const { return bytes.has_value(); }
  // Used share in percent as the gauge rounds it; 0 when not measurable.
  int UsedShare() const;
  // A reachable fixed drive: one the TOTAL row sums.
  bool Fixed() const { return type.fixed; }
  // Neither unreachable nor without its folder: its folder can be shown.
  bool Openable() const { return !unreachable && typeNumber != kDriveNoRootDir; }
  // "C: (/)" as the drive list names it; the mount point alone for a drive without a letter.
  std::string Caption() const;
};

// Fills drives with one entry per drive in use, letters first in their order, then the drives
// after Z:. CD-ROM and removable drives are left out unless their flag is true. Every failure of
// a single drive ends up in its entry; none stops the walk. Entries already in drives are reused,
// so an unchanged machine costs no allocation.
void CollectDrives(DriveSystem& system, std::vector<Drive>& drives, bool includeCdRom, bool includeRemovable);

// The sizes of the fixed drives among drives: FixedTotals in KB as the TOTAL row shows them, and
// the same drives' exact bytes. Drives that cannot be measured add nothing.
struct FixedSums {
  FixedTotals totals;
  DriveBytes bytes;
};
FixedSums SumFixedDrives(const std::vector<Drive>& drives);

// The drive's record line, as FormatDriveRecord writes it; empty for a drive without a letter.
std::string DriveRecordOf(const Drive& drive);

}  // namespace quarvelin
