#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvelin {

// Drive letters A: to Z:; index 0 is A:.
inline constexpr std::size_t kDriveLetterCount = 26;

// Drive kinds as the drive table reports them.
enum DriveType : int {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

// Results of the reachability test.
inline constexpr int kEntryFound = 0;
inline constexpr int kNoEntry = 2;       // the root holds nothing
inline constexpr int kPathNotFound = 3;  // the root is gone
inline constexpr int kAccessDenied = 5;
inline constexpr int kNotReady = 21;  // no medium, or the device fails
inline constexpr int kGeneralFailure = 31;
// The three results that mean "cannot be reached".
inline constexpr int kBadNetPath = 53;
inline constexpr int kNetworkBusy = 54;  // also: no answer within the time limit
inline constexpr int kDeviceGone = 55;

inline constexpr bool IsUnreachableCode(int code) {
  return code == kBadNetPath || code == kNetworkBusy || code == kDeviceGone;
}

inline constexpr unsigned kFailCriticalErrors = 0x0001;
inline constexpr std::uint32_t kSupportsSparseFiles = 0x40;

struct VolumeInformation {
  std::string label;
  std::string fileSystem;
  std::uint32_t serial = 0;
  std::uint32_t flags = 0;
};

// What the system knows of a drive's mount beyond the answers of the letter queries.
// Inode counts as the file system reported them.
struct DriveInodes {
  std::int64_t total = 0;
  std::int64_t free = 0;
  std::int64_t Used() const { return total - free; }
};

struct DriveOrigin {
  // Names the mount for as long as it stays mounted where it is: another mount under the same
  // letter has another identity.
  std::string identity;
  std::string source;      // what is mounted: a device, a share, a file system's own name
  std::string fileSystem;  // the file system type as the mount table names it
  std::uint64_t device = 0;
  std::string uuid;                          // the file system's UUID; empty where it has none
  std::optional<std::int64_t> allFreeBytes;  // free bytes with those kept for the administrator
  std::optional<DriveInodes> inodes;         // where the file system was measured and keeps a count
  bool readOnly = false;                     // mounted read-only, as the measuring found it
};

// A drive listed after Z:, which has no letter, as the survey measured it: what the letter
// queries would have answered for it.
struct UnletteredDrive {
  std::string rootFolder;
  int type = kDriveUnknown;
  int reachCode = kEntryFound;
  std::optional<std::int64_t> totalBytes;
  std::optional<std::int64_t> freeBytesForCaller;
  std::optional<VolumeInformation> volume;
  DriveOrigin origin;
};

// The machine's drives addressed by letter ('A'..'Z').
//
// LogicalDrives starts a survey: it takes a fresh snapshot of the drive table, and every later
// query answers from that snapshot until the next LogicalDrives. None of the queries may block
// for long: an implementation that can hang (network mounts) answers under a time limit.
class DriveSystem {
 public:
  virtual ~DriveSystem() = default;
  // Bit 0 is A:, bit 25 is Z:.
  virtual std::uint32_t LogicalDrives() = 0;
  virtual int DriveTypeOf(char letter) = 0;
  // Sets the critical-error mode and returns the one it replaces.
  virtual unsigned SetErrorMode(unsigned mode) = 0;
  // kEntryFound when the root holds an entry; otherwise the failure code. Does not throw.
  virtual int FindFirstEntry(char letter) = 0;
  // Byte counts; nullopt when the query fails. May throw on a failure raised while measuring.
  virtual std::optional<std::int64_t> TotalBytes(char letter) = 0;
  virtual std::optional<std::int64_t> FreeBytesForCaller(char letter) = 0;
  // nullopt when the volume cannot be asked. May throw like the size queries.
  virtual std::optional<VolumeInformation> VolumeInfo(char letter) = 0;
  // The folder the drive's files are in (its mount point) in the latest survey; empty when the
  // letter is free or the system keeps no such folder.
  virtual std::string RootFolder(char /*letter*/) { return {}; }
  // Why no drive can be measured at all (the system's means of measuring cannot be started), in
  // a sentence for the user; empty while drives can be measured.
  virtual std::string MeasuringFailure() { return {}; }
  // The mount behind a letter in the latest survey; nullopt where the system keeps no such facts.
  virtual std::optional<DriveOrigin> OriginOf(char /*letter*/) { return std::nullopt; }
  // The drives of the latest survey that come after Z:, in the order they are listed.
  virtual const std::vector<UnletteredDrive>& UnletteredDrives() {
    static const std::vector<UnletteredDrive> kNone;
    return kNone;
  }
};

}  // namespace quarvelin
