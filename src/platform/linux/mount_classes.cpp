/*
 * Decides which mounts are drives and which kind each one is. IsDriveMount judges by the table
 * entry alone, while ReadBlockDeviceFacts looks up the device behind the mount in sysfs and /dev.
 * DriveKindOf then combines those facts with the file system name, so the facts must be read for
 * the same mount first. No state is kept between calls.
 */
#include "platform/linux/mount_classes.h"

#include <libmount/libmount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/drive_system.h"
#include "platform/linux/unique_fd.h"

namespace quarvelin {
namespace {

using namespace std::string_view_literals;

// Kinds of storage that libmount counts as pseudo file systems but that hold users' files.
constexpr std::array kStoragePseudoFileSystems{"overlay"sv, "fuse"sv, "vboxsf"sv, "virtiofs"sv};
// Virtual file systems that libmount does not count as pseudo.
constexpr std::array kMorePseudoFileSystems{"fuse.portal"sv, "fuse.xdg-document-portal"sv};
constexpr std::array kRuntimeFolders{"/dev"sv, "/run"sv, "/sys"sv, "/proc"sv};
constexpr std::array kMoreNetworkFileSystems{"ceph"sv, "davfs"sv, "fuse.glusterfs"sv};
constexpr std::array kSparseFileSystems{
    "ext2"sv,     "ext3"sv,  "ext4"sv,  "xfs"sv,  "btrfs"sv, "f2fs"sv, "zfs"sv,  "jfs"sv,  "reiserfs"sv, "nilfs2"sv,
    "bcachefs"sv, "ntfs3"sv, "ocfs2"sv, "gfs2"sv, "tmpfs"sv, "nfs"sv,  "nfs4"sv, "cifs"sv, "smb3"sv,     "ceph"sv};

// Matches whole names only: "fuse" in a list does not cover "fuse.portal".
template <std::size_t N>
bool IsOneOf(std::string_view text, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

bool IsRamFileSystem(std::string_view fileSystem) { return fileSystem == "tmpfs" || fileSystem == "ramfs"; }

// Compares whole path parts: "/run" covers "/run" and "/run/user/1000" but not "/runtime", where
// the character after the prefix is 't'. The folder must come without a trailing slash.
bool IsUnder(std::string_view path, std::string_view folder) {
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsRuntimePath(std::string_view path) {
  return std::any_of(kRuntimeFolders.begin(), kRuntimeFolders.end(),
                     [&](std::string_view folder) { return IsUnder(path, folder); });
}

bool IsPseudoFileSystem(const std::string& fileSystem) {
  // Asked before libmount, whose answer would otherwise rule these file systems out as pseudo.
  if (IsOneOf(fileSystem, kStoragePseudoFileSystems)) return false;
  return mnt_fstype_is_pseudofs(fileSystem.c_str()) != 0 || IsOneOf(fileSystem, kMorePseudoFileSystems);
}

// Read-only images of packaged applications (snaps, AppImages): always full, not drives.
bool IsApplicationImage(const MountEntry& mount) {
  // Only squashfs on a loop device counts as an application image; on another device it stays a
  // drive.
  if (mount.fileSystem == "squashfs") return mount.source.starts_with("/dev/loop");
  return mount.fileSystem.starts_with("fuse.squashfuse");
}

// The first line of a small sysfs file, without its line end; empty when unreadable.
std::string ReadSysfsLine(const std::string& path) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  std::array<char, 64> buffer{};
  // One read is enough for these short values; anything beyond 64 bytes is cut off.
  const ssize_t length = read(fd.get(), buffer.data(), buffer.size());
  if (length <= 0) return {};
  std::string_view text(buffer.data(), static_cast<std::size_t>(length));
  return std::string(text.substr(0, text.find('\n')));
}

bool PathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string SysfsFolderOf(dev_t device) {
  std::array<char, 64> text{};
  // Device 8:1, for example, gives "/sys/dev/block/8:1".
  std::snprintf(text.data(), text.size(), "/sys/dev/block/%u:%u", major(device), minor(device));
  return text.data();
}

// The kernel's name of the device: the last part of where its sysfs link points (sda1, loop0).
std::string KernelNameOf(const std::string& sysfsFolder) {
  std::array<char, 512> target{};
  const ssize_t length = readlink(sysfsFolder.c_str(), target.data(), target.size() - 1);
  if (length <= 0) return {};
  std::string_view link(target.data(), static_cast<std::size_t>(length));
  // A link ending in "/block/sda/sda1" gives "sda1". Without a slash, rfind returns npos, and
  // adding 1 wraps to 0, which keeps the whole text.
  return std::string(link.substr(link.rfind('/') + 1));
}

// stat follows symbolic links, so a link under /dev passes too, provided it leads to a block
// device with exactly this number.
bool IsBlockDevice(const std::string& path, dev_t device) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISBLK(status.st_mode) && status.st_rdev == device;
}

// The device number of the block device behind the mount, or 0. Some file systems (btrfs)
// report an anonymous number in the table; their source names the device then.
dev_t BackingDeviceOf(const MountEntry& mount) {
  // Major number 0 marks an anonymous device, which has no block device entry in sysfs.
  if (major(mount.devno) != 0 && PathExists(SysfsFolderOf(mount.devno))) return mount.devno;
  if (!mount.source.starts_with("/dev/")) return 0;
  struct stat status {};
  if (stat(mount.source.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) return 0;
  return status.st_rdev;
}

}  // namespace

BlockDeviceFacts ReadBlockDeviceFacts(const MountEntry& mount) {
  BlockDeviceFacts facts;
  facts.devno = BackingDeviceOf(mount);
  // The defaults stay, with exists false, so DriveKindOf has only the file system name to go by.
  if (facts.devno == 0) return facts;
  facts.exists = true;
  const std::string sysfs = SysfsFolderOf(facts.devno);
  const std::string name = KernelNameOf(sysfs);
  facts.optical = name.starts_with("sr") || ReadSysfsLine(sysfs + "/device/type") == "5";
  // The removable attribute belongs to the whole disk, not to a partition. The kernel follows the
  // sysfs link before applying "..", so for sda1 this reaches the folder of sda, not
  // /sys/dev/block.
  const std::string disk = PathExists(sysfs + "/partition") ? sysfs + "/.." : sysfs;
  facts.removable = ReadSysfsLine(disk + "/removable") == "1";
  facts.ramDevice = name.starts_with("ram") || name.starts_with("zram");
  // The table's own source is preferred, then the kernel's name under /dev. Both must prove to be
  // the same device; otherwise devicePath stays empty.
  if (mount.source.starts_with("/dev/") && IsBlockDevice(mount.source, facts.devno)) {
    facts.devicePath = mount.source;
  } else if (!name.empty() && IsBlockDevice("/dev/" + name, facts.devno)) {
    facts.devicePath = "/dev/" + name;
  }
  return facts;
}

bool IsDriveMount(const MountEntry& mount) {
  const std::string& fileSystem = mount.fileSystem;
  if (fileSystem == "autofs") return false;
  // Must precede the pseudo test, since libmount counts tmpfs as pseudo too. A tmpfs on
  // /mnt/scratch is thus a drive, while one on /run/user/1000 is not.
  if (IsRamFileSystem(fileSystem)) return !IsRuntimePath(mount.target);
  if (IsPseudoFileSystem(fileSystem)) return false;
  return !IsApplicationImage(mount);
}

bool IsNetworkFileSystem(std::string_view fileSystem) {
  // libmount needs a terminated string, which a string_view does not promise.
  const std::string name(fileSystem);
  return mnt_fstype_is_netfs(name.c_str()) != 0 || IsOneOf(fileSystem, kMoreNetworkFileSystems);
}

// The first match wins, so the order carries meaning. Optical comes before removable because
// optical drives usually report removable media as well. RAM devices come before the fixed case
// because a zram device also has exists set and would otherwise be called fixed.
int DriveKindOf(const MountEntry& mount, const BlockDeviceFacts& device) {
  if (mount.fileSystem == "iso9660" || mount.fileSystem == "udf" || device.optical) return kDriveCdRom;
  if (device.removable) return kDriveRemovable;
  if (IsNetworkFileSystem(mount.fileSystem)) return kDriveRemote;
  if (IsRamFileSystem(mount.fileSystem) || device.ramDevice) return kDriveRamDisk;
  if (device.exists) return kDriveFixed;
  return kDriveUnknown;
}

std::uint32_t FileSystemFlagsOf(std::string_view fileSystem) {
  // File systems not in the list get 0, so an unknown one claims no sparse-file support.
  return IsOneOf(fileSystem, kSparseFileSystems) ? kSupportsSparseFiles : 0;
}

}  // namespace quarvelin
