/*
 * Decides whether a mount is listed as a drive, and of which kind, from its mount table line,
 * sysfs and the device folder, without opening the mounted folder. OwnListingOf puts the line
 * through text tests on its type, target, source and root, and the first match is the reason to
 * leave it out. DriveKindOf needs the facts that ReadBlockDeviceFacts gathers about the device
 * behind the mount, so those are read first. Nothing is remembered between calls, and each answer
 * concerns one mount alone.
 */
#include "linux/mount_classes.h"

#include <libmount/libmount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "base/unique_fd.h"
#include "platform/drive_system.h"

namespace quarvelin {
namespace {

using namespace std::string_view_literals;

// Kinds of storage that libmount counts as pseudo file systems but that hold users' files.
constexpr std::array kStoragePseudoFileSystems{"overlay"sv, "fuse"sv, "vboxsf"sv, "virtiofs"sv};
// Kernel and helper file systems that libmount does not count as pseudo.
constexpr std::array kMorePseudoFileSystems{"functionfs"sv, "usbfs"sv,      "gadgetfs"sv,           "nfsd"sv,
                                            "xenfs"sv,      "fuse.lxcfs"sv, "fuse.vmware-vmblock"sv};
// A tmpfs under one of these is left out as a runtime RAM disk, /dev/shm for example; one on /tmp
// is not.
constexpr std::array kRuntimeFolders{"/dev"sv, "/run"sv, "/sys"sv, "/proc"sv};
// A mount below these is left out whatever its type. /dev and /run are not among them, so a disk
// mounted under /run/media can still be listed.
constexpr std::array kKernelFolders{"/proc"sv, "/sys"sv};
// Where container runtimes keep layers, per-container shm, secrets and volumes.
constexpr std::array kContainerFolders{"/var/lib/docker"sv,  "/var/lib/containers"sv, "/var/lib/containerd"sv,
                                       "/var/lib/kubelet"sv, "/var/lib/rancher"sv,    "/var/lib/lxd"sv,
                                       "/var/snap/docker"sv, "/var/snap/lxd"sv,       "/run/containerd"sv,
                                       "/run/containers"sv,  "/run/docker"sv,         "/run/k3s"sv};
// The same inside a user's home (rootless Docker and Podman).
constexpr std::array kUserContainerFolders{"/.local/share/docker/"sv, "/.local/share/containers/"sv};
constexpr std::array kDesktopFileSystems{"fuse.portal"sv, "fuse.xdg-document-portal"sv, "fuse.gvfsd-fuse"sv,
                                         "fuse.gvfs-fuse-daemon"sv, "fuse.kio-fuse"sv};
// Folders under /run/user/<uid> where the desktop mounts its FUSE services.
constexpr std::array kDesktopRuntimeNames{"doc"sv, "gvfs"sv, "kio-fuse"sv};
constexpr std::array kWslFolders{"/usr/lib/wsl"sv, "/mnt/wsl"sv, "/mnt/wslg"sv, "/tmp/.X11-unix"sv};
constexpr std::array kModuleFolders{"/usr/lib/modules"sv, "/lib/modules"sv};
// Files that container runtimes and sandboxes bind over the files of the same name.
constexpr std::array kBoundFiles{"/etc/hosts"sv,         "/etc/hostname"sv,  "/etc/resolv.conf"sv,
                                 "/etc/machine-id"sv,    "/etc/localtime"sv, "/etc/timezone"sv,
                                 "/run/.containerenv"sv, "/.dockerenv"sv,    "/dev/termination-log"sv};
// Network, cluster and cloud file systems that libmount does not count as network.
constexpr std::array kMoreNetworkFileSystems{"ceph"sv,
                                             "davfs"sv,
                                             "fuse.glusterfs"sv,
                                             "fuse.ceph-fuse"sv,
                                             "lustre"sv,
                                             "gpfs"sv,
                                             "beegfs"sv,
                                             "orangefs"sv,
                                             "pvfs2"sv,
                                             "coda"sv,
                                             "fuse.rclone"sv,
                                             "fuse.s3fs"sv,
                                             "fuse.gcsfuse"sv,
                                             "fuse.goofys"sv,
                                             "fuse.blobfuse"sv,
                                             "fuse.blobfuse2"sv,
                                             "fuse.juicefs"sv,
                                             "fuse.mfs"sv,
                                             "fuse.davfs"sv,
                                             "fuse.mountpoint-s3"sv,
                                             "fuse.google-drive-ocamlfuse"sv,
                                             "fuse.onedriver"sv};
// Their source may be a dataset name such as tank/home and their device number anonymous, so no
// block device need be found; DriveKindOf calls them fixed by type alone.
constexpr std::array kPoolFileSystems{"zfs"sv, "bcachefs"sv};
// The type alone does not make a Windows drive or share: the source must also look like one, see
// IsWindowsDrive and IsWindowsShare.
constexpr std::array kWslDriveFileSystems{"9p"sv, "drvfs"sv};
// Names are matched whole, so a type missing here, such as vfat or any fuse.* type, reports no
// sparse file support.
constexpr std::array kSparseFileSystems{
    "ext2"sv,     "ext3"sv,  "ext4"sv,  "xfs"sv,  "btrfs"sv, "f2fs"sv, "zfs"sv,  "jfs"sv,  "reiserfs"sv, "nilfs2"sv,
    "bcachefs"sv, "ntfs3"sv, "ocfs2"sv, "gfs2"sv, "tmpfs"sv, "nfs"sv,  "nfs4"sv, "cifs"sv, "smb3"sv,     "ceph"sv};

template <std::size_t N>
bool IsOneOf(std::string_view text, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

// The character after the folder must be a slash or the end: /run/docker covers /run/docker/x but
// not /run/docker2. Folders must therefore be given without a trailing slash.
bool IsUnder(std::string_view path, std::string_view folder) {
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

template <std::size_t N>
bool IsUnderOneOf(std::string_view path, const std::array<std::string_view, N>& folders) {
  return std::any_of(folders.begin(), folders.end(), [&](std::string_view folder) { return IsUnder(path, folder); });
}

// Looks anywhere in the path, because the home folder in front varies. The parts end in a slash,
// so /home/u/.local/share/docker/x matches while the docker folder itself does not.
template <std::size_t N>
bool ContainsOneOf(std::string_view path, const std::array<std::string_view, N>& parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return path.find(part) != std::string_view::npos; });
}

// A part of a file system mounted on its own (a bind mount of a folder or file, a subvolume).
bool IsPartMount(const MountEntry& mount) { return !mount.root.empty() && mount.root != "/"; }

// The folder of a part mount, as the file system names it; empty for a whole file system.
std::string_view BoundPath(const MountEntry& mount) {
  return IsPartMount(mount) ? std::string_view(mount.root) : std::string_view();
}

// /run/user/<uid>/<name>... with a name the desktop's FUSE services use.
bool IsDesktopRuntimePath(std::string_view path) {
  constexpr std::string_view kUserRuntime = "/run/user/";
  if (!path.starts_with(kUserRuntime)) return false;
  path.remove_prefix(kUserRuntime.size());
  const std::size_t slash = path.find('/');
  // Turns away an empty uid and the bare /run/user/1000, which has no name after it.
  if (slash == 0 || slash == std::string_view::npos) return false;
  if (!std::all_of(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(slash),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    return false;
  // For 1000/gvfs/x the slashes are at 4 and 9, so the name has 9 - 4 - 1 = 4 characters. Without
  // a second slash npos makes the count huge, and substr cuts it at the end of the path.
  const std::string_view name = path.substr(slash + 1, path.find('/', slash + 1) - slash - 1);
  // Compared as prefixes, so a name with a suffix, such as kio-fuse-abc, matches too.
  return std::any_of(kDesktopRuntimeNames.begin(), kDesktopRuntimeNames.end(),
                     [&](std::string_view prefix) { return name.starts_with(prefix); });
}

bool HasDriveLetterSource(const MountEntry& mount) {
  const std::string& source = mount.source;
  // "C:" and "C:\Data" pass, "C:/Data" does not. The size tests come first because they guard the
  // indexes 0 to 2.
  return source.size() >= 2 && std::isalpha(static_cast<unsigned char>(source[0])) != 0 && source[1] == ':' &&
         (source.size() == 2 || source[2] == '\\');
}

// The first line of a small sysfs file, without its line end; empty when unreadable.
std::string ReadSysfsLine(const std::string& path) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  std::array<char, 64> buffer{};
  // A single read: a line longer than 64 bytes is cut. A failed read and an empty file both give
  // an empty string, so callers cannot tell them apart.
  const ssize_t length = read(fd.get(), buffer.data(), buffer.size());
  if (length <= 0) return {};
  std::string_view text(buffer.data(), static_cast<std::size_t>(length));
  return std::string(text.substr(0, text.find('\n')));
}

bool PathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Device 8:1 gives <sysfs>/dev/block/8:1. That path is a symbolic link: KernelNameOf reads the
// link itself, while the other readers go through it to the device's folder.
std::string SysfsFolderOf(const SystemFolders& folders, dev_t device) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "/dev/block/%u:%u", major(device), minor(device));
  return folders.sysfs + text.data();
}

// The mount's source under the device folder in use: /dev/sda1 in <dev>/sda1.
std::string DevicePathOf(const SystemFolders& folders, std::string_view source) {
  // The source must start with "/dev", which callers check beforehand; with fewer than four
  // characters substr would throw.
  return folders.dev + std::string(source.substr(std::string_view("/dev").size()));
}

// The kernel's name of the device: the last part of where its sysfs link points (sda1, loop0).
std::string KernelNameOf(const std::string& sysfsFolder) {
  std::array<char, 512> target{};
  const ssize_t length = readlink(sysfsFolder.c_str(), target.data(), target.size() - 1);
  if (length <= 0) return {};
  std::string_view link(target.data(), static_cast<std::size_t>(length));
  // A link ending in block/sda/sda1 gives sda1. Without a slash rfind gives npos, and npos + 1
  // wraps to 0, which keeps the whole text. readlink adds no end character, so the view is built
  // from the length.
  return std::string(link.substr(link.rfind('/') + 1));
}

// The device number that sysfs gives a kernel name ("8:1" in <sysfs>/class/block/sda1/dev), or 0.
dev_t DeviceNumberOfName(const SystemFolders& folders, const std::string& name) {
  if (name.empty()) return 0;
  const std::string text = ReadSysfsLine(folders.sysfs + "/class/block/" + name + "/dev");
  const std::size_t colon = text.find(':');
  unsigned majorNumber = 0;
  unsigned minorNumber = 0;
  // In "8:1" the colon is at 1, so 8 is read before it and 1 after it. A missing colon or a side
  // that does not begin with a number gives 0, which callers take as no device.
  if (colon == std::string::npos || std::from_chars(text.data(), text.data() + colon, majorNumber).ec != std::errc() ||
      std::from_chars(text.data() + colon + 1, text.data() + text.size(), minorNumber).ec != std::errc())
    return 0;
  return makedev(majorNumber, minorNumber);
}

bool IsBlockDevice(const std::string& path, dev_t device) {
  // stat follows links, so a /dev/mapper name passes. Comparing the number keeps out a node that
  // has the expected name but belongs to another device.
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISBLK(status.st_mode) && status.st_rdev == device;
}

// The device number of the block device behind the mount, or 0. Some file systems (btrfs)
// report an anonymous number in the table; their source names the device then, through links
// such as /dev/mapper/vg-home -> ../dm-1.
dev_t BackingDeviceOf(const MountEntry& mount, const SystemFolders& folders) {
  // Major 0 marks an anonymous number. A number that sysfs does not know is not used either; both
  // cases fall through to the source's name.
  if (major(mount.devno) != 0 && PathExists(SysfsFolderOf(folders, mount.devno))) return mount.devno;
  if (!mount.source.starts_with("/dev/")) return 0;
  std::error_code error;
  // canonical follows the links to the kernel's own name, dm-1 for example, which is what
  // <sysfs>/class/block is keyed by. It fails if the path does not exist, and the mount then has
  // no backing device.
  const auto device = std::filesystem::canonical(DevicePathOf(folders, mount.source), error);
  return error ? 0 : DeviceNumberOfName(folders, device.filename().string());
}

// SD cards: the kernel leaves their removable flag unset. Built-in eMMC (type "MMC") is fixed.
bool IsMemoryCard(const std::string& name, const std::string& diskFolder) {
  // An unreadable type is empty and so differs from "MMC": such an mmcblk device counts as a card.
  // The type belongs to the disk, so the caller must pass the disk's folder, not the partition's.
  return name.starts_with("mmcblk") && ReadSysfsLine(diskFolder + "/device/type") != "MMC";
}

}  // namespace

BlockDeviceFacts ReadBlockDeviceFacts(const MountEntry& mount, const SystemFolders& folders) {
  BlockDeviceFacts facts;
  facts.devno = BackingDeviceOf(mount, folders);
  // Without a block device, as for a tmpfs or a network mount, the remaining facts keep their
  // defaults.
  if (facts.devno == 0) return facts;
  facts.exists = true;
  const std::string sysfs = SysfsFolderOf(folders, facts.devno);
  const std::string name = KernelNameOf(sysfs);
  facts.optical = name.starts_with("sr") || ReadSysfsLine(sysfs + "/device/type") == "5";
  // The removable flag and the device folder belong to the disk, not the partition. The ".." is
  // resolved after the link: 8:1 leads to .../sda/sda1 and its parent is .../sda. Normalizing the
  // path as text would drop the link and end in <sysfs>/dev/block instead.
  const std::string disk = PathExists(sysfs + "/partition") ? sysfs + "/.." : sysfs;
  facts.removable = ReadSysfsLine(disk + "/removable") == "1" || IsMemoryCard(name, disk);
  facts.ramDevice = name.starts_with("ram") || name.starts_with("zram");
  const std::string namedPath = mount.source.starts_with("/dev/") ? DevicePathOf(folders, mount.source) : "";
  // The name in the mount table is preferred, so a /dev/mapper path is kept as written. The kernel
  // name is the fallback; if neither node carries this device number, devicePath stays empty
  // although exists is true.
  if (!namedPath.empty() && IsBlockDevice(namedPath, facts.devno)) {
    facts.devicePath = namedPath;
  } else if (!name.empty() && IsBlockDevice(folders.dev + "/" + name, facts.devno)) {
    facts.devicePath = folders.dev + "/" + name;
  }
  return facts;
}

const char* NameOf(MountListing listing) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new one added without a name.
  switch (listing) {
    case MountListing::kListed:
      return "listed";
    case MountListing::kPseudoFileSystem:
      return "pseudo file system";
    case MountListing::kAutomountPoint:
      return "automount point";
    case MountListing::kRuntimeRamDisk:
      return "runtime RAM disk";
    case MountListing::kContainerPlumbing:
      return "container plumbing";
    case MountListing::kApplicationImage:
      return "application image";
    case MountListing::kDesktopPlumbing:
      return "desktop plumbing";
    case MountListing::kWslPlumbing:
      return "WSL plumbing";
    case MountListing::kSingleFileBind:
      return "single-file bind";
    case MountListing::kHiddenByLaterMount:
      return "hidden by a later mount";
    case MountListing::kSecondMountOfDevice:
      return "second mount of a device";
    case MountListing::kSecondDatasetOfPool:
      return "second dataset of a pool";
  }
  return "?";
}

bool IsPseudoFileSystem(std::string_view fileSystem) {
  // The exemptions must come before libmount is asked, since it counts tmpfs, overlay and their
  // like as pseudo; asked first, it would hide a tmpfs on /tmp.
  if (IsOneOf(fileSystem, kStoragePseudoFileSystems) || IsRamFileSystem(fileSystem)) return false;
  if (IsOneOf(fileSystem, kMorePseudoFileSystems)) return true;
  // libmount takes a C string and a string_view need not end in a null character, hence the copy.
  const std::string name(fileSystem);
  return mnt_fstype_is_pseudofs(name.c_str()) != 0;
}

bool IsAutomountPoint(const MountEntry& mount) { return mount.fileSystem == "autofs"; }

// /run/user/1000 as tmpfs matches. devtmpfs is not a RAM type here; the pseudo file system test
// deals with it.
bool IsRuntimeRamDisk(const MountEntry& mount) {
  return IsRamFileSystem(mount.fileSystem) && IsUnderOneOf(mount.target, kRuntimeFolders);
}

bool IsContainerPlumbing(const MountEntry& mount) {
  // Testing the bound folder as well catches a volume mounted elsewhere: root
  // /var/lib/docker/volumes/v on target /data is still plumbing. The rootless folders are looked
  // for in the target alone.
  return IsUnderOneOf(mount.target, kContainerFolders) || IsUnderOneOf(BoundPath(mount), kContainerFolders) ||
         ContainsOneOf(mount.target, kUserContainerFolders);
}

// Read-only images of packaged applications (snaps, AppImages): always full, not drives.
bool IsApplicationImage(const MountEntry& mount) {
  // This answer is final for squashfs: an image on a loop device is an application's, while one on
  // a real partition goes on to the later tests.
  if (mount.fileSystem == "squashfs") return mount.source.starts_with("/dev/loop");
  if (mount.fileSystem.starts_with("fuse.squashfuse") || mount.fileSystem == "fuse.snapfuse") return true;
  return mount.target.starts_with("/tmp/.mount_");  // where an AppImage mounts itself
}

bool IsDesktopPlumbing(const MountEntry& mount) {
  return IsOneOf(mount.fileSystem, kDesktopFileSystems) || IsDesktopRuntimePath(mount.target);
}

bool IsWslPlumbing(const MountEntry& mount) {
  // The bound folder counts too, so a folder of /mnt/wsl that is mounted at another place is also
  // left out.
  if (IsUnderOneOf(mount.target, kWslFolders) || IsUnderOneOf(BoundPath(mount), kWslFolders)) return true;
  return mount.fileSystem == "overlay" && IsUnderOneOf(mount.target, kModuleFolders);  // WSL's kernel modules
}

// Both conditions are needed: the target must equal one of the names exactly, and the mount must
// show a part of a file system rather than its root.
bool IsSingleFileBind(const MountEntry& mount) { return IsPartMount(mount) && IsOneOf(mount.target, kBoundFiles); }

// Any match leaves the mount out, so the order settles which reason is given, not whether it is
// listed. A tmpfs on /proc/x is a runtime RAM disk, not a pseudo file system, and autofs is named
// before libmount can claim it. The reasons that depend on other mounts, such as a later mount
// hiding this one, are never returned here.
MountListing OwnListingOf(const MountEntry& mount) {
  if (IsAutomountPoint(mount)) return MountListing::kAutomountPoint;
  if (IsRuntimeRamDisk(mount)) return MountListing::kRuntimeRamDisk;
  if (IsDesktopPlumbing(mount)) return MountListing::kDesktopPlumbing;
  if (IsPseudoFileSystem(mount.fileSystem) || IsUnderOneOf(mount.target, kKernelFolders))
    return MountListing::kPseudoFileSystem;
  if (IsContainerPlumbing(mount)) return MountListing::kContainerPlumbing;
  if (IsApplicationImage(mount)) return MountListing::kApplicationImage;
  if (IsWslPlumbing(mount)) return MountListing::kWslPlumbing;
  if (IsSingleFileBind(mount)) return MountListing::kSingleFileBind;
  return MountListing::kListed;
}

// Both "tank" and "tank/home/u" give "tank". bcachefs counts as a pool file system but gets no
// pool name here. The view points into mount.source and must not outlive it.
std::string_view PoolOf(const MountEntry& mount) {
  if (mount.fileSystem != "zfs") return {};
  const std::string_view source = mount.source;
  return source.substr(0, source.find('/'));
}

bool IsRamFileSystem(std::string_view fileSystem) { return fileSystem == "tmpfs" || fileSystem == "ramfs"; }

bool IsNetworkFileSystem(std::string_view fileSystem) {
  const std::string name(fileSystem);
  return mnt_fstype_is_netfs(name.c_str()) != 0 || IsOneOf(fileSystem, kMoreNetworkFileSystems);
}

bool IsPoolFileSystem(std::string_view fileSystem) { return IsOneOf(fileSystem, kPoolFileSystems); }

bool IsWindowsDrive(const MountEntry& mount) {
  return IsOneOf(mount.fileSystem, kWslDriveFileSystems) && HasDriveLetterSource(mount);
}

bool IsWindowsShare(const MountEntry& mount) {
  // The literal is two backslashes, the start of \\server\share.
  return IsOneOf(mount.fileSystem, kWslDriveFileSystems) && mount.source.starts_with("\\\\");
}

// The first match wins, and several orders matter. An ISO image on a loop device is a CD-ROM by
// its type. Windows drives come before the network test because libmount counts 9p as a network
// type, which would make C: remote. A zram device also exists as a block device, so the RAM test
// must precede the fixed one. An overlay, with no device of its own, ends as unknown.
int DriveKindOf(const MountEntry& mount, const BlockDeviceFacts& device) {
  if (mount.fileSystem == "iso9660" || mount.fileSystem == "udf" || device.optical) return kDriveCdRom;
  // The system's own file system is never left out as removable (a computer started from an SD card).
  if (device.removable && mount.target != "/") return kDriveRemovable;
  if (IsWindowsDrive(mount)) return kDriveFixed;
  if (IsNetworkFileSystem(mount.fileSystem) || IsWindowsShare(mount)) return kDriveRemote;
  if (IsRamFileSystem(mount.fileSystem) || device.ramDevice) return kDriveRamDisk;
  if (device.exists || IsPoolFileSystem(mount.fileSystem)) return kDriveFixed;
  return kDriveUnknown;
}

std::uint32_t FileSystemFlagsOf(std::string_view fileSystem) {
  return IsOneOf(fileSystem, kSparseFileSystems) ? kSupportsSparseFiles : 0;
}

}  // namespace quarvelin
