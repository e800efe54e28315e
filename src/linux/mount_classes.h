#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "linux/mount_table.h"

// Which mounts are drives, and of what kind.
namespace quarvelin {

// Where the kernel's device folders are: the real ones, or a scripted copy in tests.
struct SystemFolders {
  std::string sysfs = "/sys";
  std::string dev = "/dev";
};

// What sysfs tells about the block device behind a mount.
struct BlockDeviceFacts {
  bool exists = false;     // a block device backs the mount
  bool removable = false;  // its disk reports removable media, or it is an SD card
  bool optical = false;    // sr*, or SCSI type 5
  bool ramDevice = false;  // ram*, zram*
  dev_t devno = 0;
  std::string devicePath;  // a /dev path of that device, for reading its volume names; may be empty
};

// Reads sysfs (and the device links under /dev) for the mount's block device. Touches no mount.
BlockDeviceFacts ReadBlockDeviceFacts(const MountEntry& mount, const SystemFolders& folders = {});

// Whether a mount is listed as a drive, or why it is left out.
enum class MountListing {
  kListed,
  kPseudoFileSystem,     // proc, sysfs, cgroup, ... wherever it is mounted
  kAutomountPoint,       // autofs: touching it would mount it, or hang
  kRuntimeRamDisk,       // tmpfs under /dev, /run, /sys, /proc
  kContainerPlumbing,    // layers, shm, secrets and volumes of container runtimes
  kApplicationImage,     // snaps, AppImages
  kDesktopPlumbing,      // the document portal, gvfs
  kWslPlumbing,          // WSL's own mounts
  kSingleFileBind,       // a file bound over a file
  kHiddenByLaterMount,   // a later mount at the same path covers it
  kSecondMountOfDevice,  // bind and subvolume mounts of a device already listed
  kSecondDatasetOfPool,  // another dataset of a ZFS pool already listed
};

const char* NameOf(MountListing listing);

// The rules that need only the mount itself (not the rest of the table), in the order they are
// asked. Each holds for mounts that are left out.
bool IsPseudoFileSystem(std::string_view fileSystem);
bool IsAutomountPoint(const MountEntry& mount);
bool IsRuntimeRamDisk(const MountEntry& mount);
bool IsContainerPlumbing(const MountEntry& mount);
bool IsApplicationImage(const MountEntry& mount);
bool IsDesktopPlumbing(const MountEntry& mount);
bool IsWslPlumbing(const MountEntry& mount);
bool IsSingleFileBind(const MountEntry& mount);

// kListed, or the first of the rules above that leaves the mount out.
MountListing OwnListingOf(const MountEntry& mount);

// Whether users think of the mount as a drive, as far as the mount itself tells.
inline bool IsDriveMount(const MountEntry& mount) { return OwnListingOf(mount) == MountListing::kListed; }

// The pool a ZFS dataset belongs to ("rpool" for "rpool/ROOT/debian"); empty for other file systems.
std::string_view PoolOf(const MountEntry& mount);

bool IsRamFileSystem(std::string_view fileSystem);
bool IsNetworkFileSystem(std::string_view fileSystem);
// File systems whose volume spans devices and whose source names no device (zfs, bcachefs).
bool IsPoolFileSystem(std::string_view fileSystem);
// WSL's Windows drives: drvfs, or 9p with a drive-letter source such as "C:\".
bool IsWindowsDrive(const MountEntry& mount);
// WSL's mounts of Windows network shares: drvfs or 9p with a UNC source ("\\server\share").
bool IsWindowsShare(const MountEntry& mount);

// The drive type code (kDriveCdRom ... kDriveUnknown) of a mount.
int DriveKindOf(const MountEntry& mount, const BlockDeviceFacts& device);

// The sparse-file flag for the file systems that support sparse files.
std::uint32_t FileSystemFlagsOf(std::string_view fileSystem);

}  // namespace quarvelin
