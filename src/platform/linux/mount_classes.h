#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/linux/mount_table.h"

// Which mounts are drives, and of what kind.
namespace quarvelin {

// What sysfs tells about the block device behind a mount.
struct BlockDeviceFacts {
  bool exists = false;     // a block device backs the mount
  bool removable = false;  // its disk reports removable media
  bool optical = false;    // sr*, or SCSI type 5
  bool ramDevice = false;  // ram*, zram*
  dev_t devno = 0;
  std::string devicePath;  // a /dev path of that device, for reading its volume names; may be empty
};

// Reads sysfs (and stats the source under /dev) for the mount's block device. Touches no mount.
BlockDeviceFacts ReadBlockDeviceFacts(const MountEntry& mount);

// Whether users think of the mount as a drive: no pseudo or kernel file systems, no automount
// points, no runtime RAM file systems under /dev, /run, /sys and /proc, no application images.
bool IsDriveMount(const MountEntry& mount);

bool IsNetworkFileSystem(std::string_view fileSystem);

// The drive type code (kDriveCdRom ... kDriveUnknown) of a mount.
int DriveKindOf(const MountEntry& mount, const BlockDeviceFacts& device);

// The sparse-file flag for the file systems that support sparse files.
std::uint32_t FileSystemFlagsOf(std::string_view fileSystem);

}  // namespace quarvelin
