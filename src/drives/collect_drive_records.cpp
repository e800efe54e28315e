#include "drives/collect_drive_records.h"

#include <cstdint>
#include <exception>

#include "drives/drive_record.h"

namespace quarvelin {
namespace {

constexpr std::int64_t kUnreadable = -1;

// Switches the system's critical-error dialogs off for its lifetime.
class CriticalErrorsOff {
 public:
  explicit CriticalErrorsOff(DriveSystem& system)
      : system_(system), previous_(system.SetErrorMode(kFailCriticalErrors)) {}
  ~CriticalErrorsOff() { system_.SetErrorMode(previous_); }
  CriticalErrorsOff(const CriticalErrorsOff&) = delete;
  CriticalErrorsOff& operator=(const CriticalErrorsOff&) = delete;

 private:
  DriveSystem& system_;
  unsigned previous_;
};

bool IsLeftOut(int type, bool includeCdRom, bool includeRemovable) {
  return (type == kDriveCdRom && !includeCdRom) || (type == kDriveRemovable && !includeRemovable);
}

// Sizes and volume texts of a reachable drive. A failure raised on the way makes both sizes
// unreadable; texts already read stay.
void Measure(DriveSystem& system, char letter, DriveFacts& facts, VolumeInformation& volume) {
  try {
    facts.totalBytes = system.TotalBytes(letter).value_or(kUnreadable);
    facts.freeBytes = system.FreeBytesForCaller(letter).value_or(kUnreadable);
    if (auto info = system.VolumeInfo(letter)) {
      volume = std::move(*info);
      if (volume.fileSystem == "NTFS" && (volume.flags & kSupportsSparseFiles) == 0) volume.fileSystem += " v1.1";
      facts.label = volume.label;
      facts.fileSystem = volume.fileSystem;
      facts.serial = volume.serial;
    }
  } catch (const std::exception&) {
    facts.totalBytes = kUnreadable;
    facts.freeBytes = kUnreadable;
  }
}

std::string SurveyDrive(DriveSystem& system, char letter, int type) {
  DriveFacts facts;
  facts.letter = letter;
  facts.type = type;
  VolumeInformation volume;
  {
    CriticalErrorsOff quiet(system);
    // A: and B: are never touched: asking a floppy drive without a disk is slow.
    if (letter >= 'C') {
      if (IsUnreachableCode(system.FindFirstEntry(letter))) {
        facts.unreachable = true;
        facts.totalBytes = kUnreadable;
        facts.freeBytes = kUnreadable;
      } else {
        Measure(system, letter, facts, volume);
      }
    }
    if (facts.totalBytes == 0) facts.totalBytes = 1;
  }
  return FormatDriveRecord(facts);
}

}  // namespace

void CollectDriveRecords(DriveSystem& system, std::vector<std::string>& records, bool includeCdRom,
                         bool includeRemovable) {
  const std::uint32_t mask = system.LogicalDrives();
  for (std::size_t n = 0; n < kDriveLetterCount; ++n) {
    if ((mask & (std::uint32_t{1} << n)) == 0) continue;
    const char letter = static_cast<char>('A' + n);
    const int type = system.DriveTypeOf(letter);
    if (IsLeftOut(type, includeCdRom, includeRemovable)) continue;
    records.push_back(SurveyDrive(system, letter, type));
  }
}

}  // namespace quarvelin
