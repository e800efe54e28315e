#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quarvelin {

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

// Results of the reachability test that mean "cannot be reached".
inline constexpr int kBadNetPath = 53;
inline constexpr int kNetworkBusy = 54;
inline constexpr int kDeviceGone = 55;

inline constexpr unsigned kFailCriticalErrors = 0x0001;
inline constexpr std::uint32_t kSupportsSparseFiles = 0x40;

struct VolumeInformation {
  std::string label;
  std::string fileSystem;
  std::uint32_t serial = 0;
  std::uint32_t flags = 0;
};

// The machine's drives addressed by letter ('A'..'Z').
class DriveSystem {
 public:
  virtual ~DriveSystem() = default;
  // Bit 0 is A:, bit 25 is Z:.
  virtual std::uint32_t LogicalDrives() = 0;
  virtual int DriveTypeOf(char letter) = 0;
  // Sets the critical-error mode and returns the one it replaces.
  virtual unsigned SetErrorMode(unsigned mode) = 0;
  // 0 when the root holds an entry; otherwise the failure code.
  virtual int FindFirstEntry(char letter) = 0;
  // Byte counts; nullopt when the query fails. May throw on a failure raised while measuring.
  virtual std::optional<std::int64_t> TotalBytes(char letter) = 0;
  virtual std::optional<std::int64_t> FreeBytesForCaller(char letter) = 0;
  virtual std::optional<VolumeInformation> VolumeInfo(char letter) = 0;
};

}  // namespace quarvelin
