// The pieces of the Linux drive layer that work on given facts, and the probe on this machine's "/".
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "linux/mount_classes.h"
#include "linux/volume_names.h"
#include "platform/drive_system.h"
#include "probe/device_names.h"
#include "probe/mount_probe.h"
#include "real_mounts.h"
#include "scripted_sysfs.h"

namespace quarvelin {
namespace {

// Fills only the four text fields that the rules on names and types look at. The id and the device
// number keep their defaults; a test that depends on the device number sets it itself.
MountEntry Mount(const std::string& fileSystem, const std::string& target = "/mnt/x", const std::string& source = "src",
                 const std::string& root = "/") {
  MountEntry mount;
  mount.fileSystem = fileSystem;
  mount.target = target;
  mount.source = source;
  mount.root = root;
  return mount;
}

TEST(DriveKindOf, FollowsTheFileSystemAndTheBackingDevice) {
  // The default facts serve for mounts without a block device, such as nfs4, tmpfs or overlay. The
  // other three are copies of `disk` with one flag added, so each differs from a plain existing
  // disk in a single point.
  BlockDeviceFacts none;
  BlockDeviceFacts disk;
  disk.exists = true;
  BlockDeviceFacts removable = disk;
  removable.removable = true;
  BlockDeviceFacts optical = disk;
  optical.optical = true;
  BlockDeviceFacts zram = disk;
  zram.ramDevice = true;
  struct Case {
    MountEntry mount;
    BlockDeviceFacts device;
    int kind;
  };
  // Neither the file system nor the device is enough alone. iso9660 and udf make an optical drive
  // whatever the device, while ext4 becomes one through an optical device and a RAM disk through
  // zram. A removable device gives a removable drive except at "/". For 9p and drvfs the source
  // decides: "C:\" is fixed, but a source that starts with two backslashes is remote. Overlay and
  // general fuse mounts stay unknown.
  const Case cases[] = {
      {Mount("iso9660"), none, kDriveCdRom},
      {Mount("udf"), disk, kDriveCdRom},
      {Mount("ext4"), optical, kDriveCdRom},
      {Mount("vfat"), removable, kDriveRemovable},
      {Mount("ext4", "/"), removable, kDriveFixed},  // started from an SD card or USB stick
      {Mount("nfs4"), none, kDriveRemote},
      {Mount("cifs"), none, kDriveRemote},
      {Mount("fuse.sshfs"), none, kDriveRemote},
      {Mount("ceph"), none, kDriveRemote},
      {Mount("9p", "/mnt/host", "hostshare"), none, kDriveRemote},
      {Mount("lustre"), none, kDriveRemote},
      {Mount("gpfs"), none, kDriveRemote},
      {Mount("beegfs"), none, kDriveRemote},
      {Mount("fuse.rclone"), none, kDriveRemote},
      {Mount("fuse.s3fs"), none, kDriveRemote},
      {Mount("fuse.gcsfuse"), none, kDriveRemote},
      {Mount("9p", "/mnt/c", "C:\\"), none, kDriveFixed},  // WSL's Windows drives
      {Mount("drvfs", "/mnt/d", "D:"), none, kDriveFixed},
      {Mount("9p", "/mnt/share", "\\\\server\\share"), none, kDriveRemote},
      {Mount("drvfs", "/mnt/share", "\\\\server\\share"), none, kDriveRemote},
      {Mount("tmpfs"), none, kDriveRamDisk},
      {Mount("ramfs"), none, kDriveRamDisk},
      {Mount("ext4"), zram, kDriveRamDisk},
      {Mount("ext4"), disk, kDriveFixed},
      {Mount("btrfs"), disk, kDriveFixed},
      {Mount("fuseblk"), disk, kDriveFixed},
      {Mount("zfs", "/tank", "tank/data"), none, kDriveFixed},
      {Mount("bcachefs", "/pool", "/dev/sda:/dev/sdb"), none, kDriveFixed},
      {Mount("overlay"), none, kDriveUnknown},
      {Mount("fuse"), none, kDriveUnknown},
      {Mount("fuse.mergerfs"), none, kDriveUnknown},
  };
  // The source is printed as well, because several cases share a file system and differ only
  // there.
  for (const auto& c : cases)
    EXPECT_EQ(DriveKindOf(c.mount, c.device), c.kind) << c.mount.fileSystem << " " << c.mount.source;
}

TEST(ReadBlockDeviceFacts, ReadsTheKernelsDeviceFoldersWithoutTouchingTheMount) {
  testing::TempFolder folder;
  testing::ScriptedSysfs sysfs(folder);
  sysfs.Add({"8:1", "sda", "sda1"});
  sysfs.Add({"8:17", "sdb", "sdb1", true});
  // The removable flag is false here, yet the card is expected to be removable: the type "SD"
  // decides. The next device differs in its type, "MMC", and has to stay fixed.
  sysfs.Add({"179:1", "mmcblk0", "mmcblk0p1", false, "SD"});
  sysfs.Add({"179:33", "mmcblk1", "mmcblk1p1", false, "MMC"});  // built-in eMMC
  sysfs.Add({"11:0", "sr0", "", true, "5"});
  sysfs.Add({"252:0", "zram0"});
  sysfs.Add({"253:1", "dm-1"});
  // Gives dm-1 a second name under the device folder, so that a mount whose source is
  // /dev/mapper/vg-home can be traced to it.
  sysfs.AddDevLink("mapper/vg-home", "dm-1");
  struct Case {
    const char* devno;
    const char* source;
    bool exists;
    bool removable;
    bool optical;
    bool ramDevice;
  };
  // Most rows are found by their device number. 0:45 belongs to no block device, so the source is
  // followed through the link to dm-1. 0:46 takes the same way but finds no link, and the source
  // of 0:47 names no device at all. In each row that finds nothing, the other flags must be false
  // too.
  const Case cases[] = {
      {"8:1", "/dev/sda1", true, false, false, false},
      {"8:17", "/dev/sdb1", true, true, false, false},
      {"179:1", "/dev/mmcblk0p1", true, true, false, false},
      {"179:33", "/dev/mmcblk1p1", true, false, false, false},
      {"11:0", "/dev/sr0", true, true, true, false},
      {"252:0", "/dev/zram0", true, false, false, true},
      {"0:45", "/dev/mapper/vg-home", true, false, false,
       false},  // btrfs: an anonymous number, the source names the device
      {"0:46", "/dev/mapper/missing", false, false, false, false},
      {"0:47", "server:/export", false, false, false, false},
      {"8:99", "/dev/sdz9", false, false, false, false},  // not in sysfs
  };
  for (const auto& c : cases) {
    MountEntry mount = Mount("ext4", "/mnt/x", c.source);
    unsigned majorNumber = 0;
    unsigned minorNumber = 0;
    ASSERT_EQ(std::sscanf(c.devno, "%u:%u", &majorNumber, &minorNumber), 2);
    // The kernel writes the number as text, while the mount entry holds it packed. "179:33" is
    // split into 179 and 33 and put together by makedev. The assertion before it stops the test if
    // a row of the table cannot be split.
    mount.devno = makedev(majorNumber, minorNumber);
    // The target /mnt/x is never created. The facts have to come from the scripted folders, so a
    // mount that hangs could not block this call.
    const BlockDeviceFacts facts = ReadBlockDeviceFacts(mount, sysfs.Folders());
    EXPECT_EQ(facts.exists, c.exists) << c.source;
    EXPECT_EQ(facts.removable, c.removable) << c.source;
    EXPECT_EQ(facts.optical, c.optical) << c.source;
    EXPECT_EQ(facts.ramDevice, c.ramDevice) << c.source;
  }
}

TEST(OwnListingOf, LeavesOutPlumbingAndKeepsWhatUsersMount) {
  using enum MountListing;
  struct Case {
    MountEntry mount;
    MountListing listing;
  };
  // A listing here depends on one mount's own fields. Folder prefixes must match whole names: a
  // tmpfs at /run/user/1000 is left out, but one at /runner is listed. Being under /run is not
  // enough either, as the ext4 disk in /run/media shows. The tmpfs of a pod counts as container
  // plumbing, not as a runtime RAM disk. A plain fuse mount is judged by its source, "portal". A
  // bind mount with the root /music is listed, while /resolv.conf over a file in /etc is not.
  const Case cases[] = {
      {Mount("ext4", "/home", "/dev/sda2"), kListed},
      {Mount("vfat", "/boot/efi", "/dev/nvme0n1p1"), kListed},
      {Mount("ext4", "/run/media/anna/USB", "/dev/sdb1"), kListed},  // where udisks mounts on some systems
      {Mount("tmpfs", "/tmp"), kListed},
      {Mount("tmpfs", "/runner"), kListed},
      {Mount("overlay", "/"), kListed},
      {Mount("fuse", "/mnt/fuse"), kListed},
      {Mount("nfs4", "/net/share", "srv:/x"), kListed},
      {Mount("ext4", "/srv/music", "/dev/sdc1", "/music"), kListed},  // a bind mount of a folder
      {Mount("tmpfs", "/dev/shm"), kRuntimeRamDisk},
      {Mount("tmpfs", "/run/user/1000"), kRuntimeRamDisk},
      {Mount("tmpfs", "/sys/fs/cgroup"), kRuntimeRamDisk},
      {Mount("proc", "/proc"), kPseudoFileSystem},
      {Mount("cgroup2", "/sys/fs/cgroup"), kPseudoFileSystem},
      {Mount("devpts", "/dev/pts"), kPseudoFileSystem},
      {Mount("functionfs", "/dev/usb-ffs/adb", "adb"), kPseudoFileSystem},
      {Mount("usbfs", "/proc/bus/usb"), kPseudoFileSystem},
      {Mount("efivarfs", "/mnt/efivars"), kPseudoFileSystem},
      {Mount("bar", "/proc/fs/odd"), kPseudoFileSystem},  // whatever sits in the kernel's folders
      {Mount("autofs", "/net"), kAutomountPoint},
      {Mount("squashfs", "/snap/x/1", "/dev/loop3"), kApplicationImage},
      {Mount("fuse.squashfuse", "/tmp/app"), kApplicationImage},
      {Mount("fuse.snapfuse", "/snap/core/16202", "snapfuse"), kApplicationImage},
      {Mount("fuse.Krita.AppImage", "/tmp/.mount_KritaAb12", "Krita.AppImage"), kApplicationImage},
      {Mount("fuse.portal", "/run/user/1000/doc"), kDesktopPlumbing},
      {Mount("fuse", "/run/user/1000/doc", "portal"), kDesktopPlumbing},
      {Mount("fuse.gvfsd-fuse", "/run/user/1000/gvfs"), kDesktopPlumbing},
      {Mount("fuse.gvfs-fuse-daemon", "/home/anna/.gvfs"), kDesktopPlumbing},
      {Mount("overlay", "/var/lib/docker/overlay2/4f1c/merged", "overlay"), kContainerPlumbing},
      {Mount("aufs", "/var/lib/docker/aufs/mnt/4f1c", "none"), kContainerPlumbing},
      {Mount("xfs", "/var/lib/docker/devicemapper/mnt/4f1c", "/dev/mapper/docker-253:0-1-4f1c"), kContainerPlumbing},
      {Mount("tmpfs", "/var/lib/kubelet/pods/a1/volumes/kubernetes.io~secret/token", "tmpfs"), kContainerPlumbing},
      {Mount("overlay", "/run/containerd/io.containerd.runtime.v2.task/k8s.io/9e/rootfs"), kContainerPlumbing},
      {Mount("overlay", "/home/anna/.local/share/containers/storage/overlay/7b/merged"), kContainerPlumbing},
      {Mount("ext4", "/etc/hosts", "/dev/sda1", "/var/lib/docker/containers/4f1c/hosts"), kContainerPlumbing},
      {Mount("ext4", "/etc/resolv.conf", "/dev/vda1", "/resolv.conf"), kSingleFileBind},
      {Mount("ext4", "/dev/termination-log", "/dev/vda1", "/pods/a1/containers/app/0"), kSingleFileBind},
      {Mount("tmpfs", "/mnt/wsl", "none"), kWslPlumbing},
      {Mount("9p", "/usr/lib/wsl/drivers", "drivers"), kWslPlumbing},
      {Mount("overlay", "/usr/lib/modules/5.15.153.1-microsoft-standard-WSL2", "none"), kWslPlumbing},
      {Mount("ext4", "/run/user", "/dev/sdc", "/mnt/wslg/run/user"), kWslPlumbing},
      {Mount("9p", "/mnt/c", "C:\\"), kListed},
  };
  // Names are compared in place of the enum values, so that a failure prints readable words. One
  // side is made a std::string so that the texts are compared and not two pointers.
  for (const auto& c : cases)
    EXPECT_EQ(NameOf(OwnListingOf(c.mount)), std::string(NameOf(c.listing)))
        << c.mount.fileSystem << " " << c.mount.target;
}

TEST(SerialFromUuid, TakesTheSerialEachFileSystemShows) {
  struct Case {
    const char* uuid;
    std::optional<std::uint32_t> serial;
  };
  // Hyphens are skipped when digits are taken, but they still matter. The NTFS value and the
  // iso9660 date both have sixteen digits: the one without hyphens gives its last eight, the date
  // its first eight. A short value is used whole, so "12" gives 0x12. Without any digit there is
  // no serial, which is different from a serial of 0.
  const Case cases[] = {
      {"1234-ABCD", 0x1234ABCD},                             // FAT, exFAT
      {"0000-abcd", 0x0000ABCD},                             //
      {"0123456789ABCDEF", 0x89ABCDEF},                      // NTFS: low 32 bits
      {"3f1c2a9e-77d0-4c6b-9a51-0e5b1d2c3a4f", 0x3f1c2a9e},  // first 32 bits
      {"2023-05-01-12-00-00-00", 0x20230501},                // iso9660 date
      {"12", 0x12},
      {"", std::nullopt},
      {"--", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SerialFromUuid(c.uuid), c.serial) << c.uuid;
  // The upper and lower 32 bits are combined by exclusive or, which gives 0x444444CC here. Both
  // halves of the id influence the result.
  EXPECT_EQ(FoldFileSystemId(0x1122334455667788ULL), 0x11223344u ^ 0x55667788u);
}

TEST(DecodeUdevName, UndoesHexEscapes) {
  // The doubled backslash is C++ source notation; the decoder sees a single one, followed by x20.
  EXPECT_EQ(DecodeUdevName("USB\\x20DISK"), "USB DISK");
  EXPECT_EQ(DecodeUdevName("a\\x2fb\\x5c"), "a/b\\");
  // An escape that is cut off after one digit, or has letters that are not hex digits, stays in
  // the name as it was written. The decoder must not read past the end of the text to complete it.
  EXPECT_EQ(DecodeUdevName("bad\\x2"), "bad\\x2");
  EXPECT_EQ(DecodeUdevName("bad\\xzz"), "bad\\xzz");
}

TEST(ClampedBytes, StaysInTheSigned64BitRange) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(ClampedBytes(10, 4096), 40960);
  EXPECT_EQ(ClampedBytes(0, 4096), 0);
  EXPECT_EQ(ClampedBytes(std::uint64_t{1} << 52, 4096), kMax);  // 2^64: wraps without the clamp
  // 2^63 still fits an unsigned 64-bit number, so a check for wrapping alone would let it through.
  // It is one more than the largest signed value.
  EXPECT_EQ(ClampedBytes(std::uint64_t{1} << 51, 4096), kMax);  // 2^63
  // The largest block count that needs no clamp: (2^51 - 1) * 4096 is 2^63 - 4096, which is kMax -
  // 4095.
  EXPECT_EQ(ClampedBytes((std::uint64_t{1} << 51) - 1, 4096), kMax - 4095);
}

TEST(ReachCodeOfErrno, MapsNetworkFailuresToTheThreeUnreachableCodes) {
  for (int error : {EHOSTUNREACH, ENETUNREACH, ENETDOWN, ECONNREFUSED})
    EXPECT_EQ(ReachCodeOfErrno(error), kBadNetPath) << error;
  EXPECT_EQ(ReachCodeOfErrno(ETIMEDOUT), kNetworkBusy);
  for (int error : {ENOTCONN, ESTALE, EHOSTDOWN, ECONNRESET, ECONNABORTED})
    EXPECT_EQ(ReachCodeOfErrno(error), kDeviceGone) << error;
  // Only the class of the code is checked here, not its value. Success and errors such as EACCES
  // or EIO come from a system that did answer, so they must not be reported as an unreachable
  // drive.
  for (int error : {0, EACCES, ENOENT, EIO, ENOMEDIUM, EINVAL})
    EXPECT_FALSE(IsUnreachableCode(ReachCodeOfErrno(error))) << error;
}

// Any block device of this machine, to serve as the target of links; empty when there is none.
std::string SomeBlockDevice() {
  for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
    struct stat status {};
    // stat follows links, so a link in /dev counts as what it points to. Entries that cannot be
    // read, such as a dangling link, are passed over. The folder has no fixed order, so tests may
    // rely only on getting some block device.
    if (stat(entry.path().c_str(), &status) == 0 && S_ISBLK(status.st_mode)) return entry.path();
  }
  return {};
}

TEST(UdevVolumeNames, IndexesLinksByDeviceAndRereadsOnlyOnChange) {
  const std::string device = SomeBlockDevice();
  if (device.empty()) GTEST_SKIP() << "no block device in /dev";
  struct stat status {};
  ASSERT_EQ(stat(device.c_str(), &status), 0);

  testing::TempFolder folder;
  const auto labels = folder.Path() / "by-label";
  std::filesystem::create_directories(labels);
  // The link has the escaped name that udev would give it, and the index must return the decoded
  // "MY DATA". The link after it points nowhere, so it has no device number to be filed under and
  // must not upset the rest.
  std::filesystem::create_symlink(device, labels / "MY\\x20DATA");
  std::filesystem::create_symlink("/nonexistent", labels / "DANGLING");
  UdevVolumeNames names(folder.Path().string());
  names.Refresh();
  const unsigned first = names.Generation();
  // The key is st_rdev, the number of the device that the node stands for, not st_dev, the file
  // system that holds the node. The assertion comes before the pointer is used.
  ASSERT_NE(names.LabelOf(status.st_rdev), nullptr);
  EXPECT_EQ(*names.LabelOf(status.st_rdev), "MY DATA");
  // No by-uuid folder was made, which has to read as "no name" and not as an error.
  EXPECT_EQ(names.UuidOf(status.st_rdev), nullptr);

  names.Refresh();
  // Nothing changed between the two calls, so the generation must stand still. Code that compares
  // generations can then tell that its names are still current.
  EXPECT_EQ(names.Generation(), first);

  std::filesystem::remove(labels / "MY\\x20DATA");
  std::filesystem::create_symlink(device, labels / "RENAMED");
  names.Refresh();
  EXPECT_NE(names.Generation(), first);
  // The new label must have replaced the old one under the same device number.
  EXPECT_EQ(*names.LabelOf(status.st_rdev), "RENAMED");
}

// Changes are watched, not guessed from the folders' times: a relabel within the same clock tick
// as the last look, and name folders that udev makes only after the program started, are seen.
TEST(UdevVolumeNames, SeesChangesTheFoldersTimesHideAndFoldersMadeLater) {
  const std::string device = SomeBlockDevice();
  if (device.empty()) GTEST_SKIP() << "no block device in /dev";
  struct stat status {};
  ASSERT_EQ(stat(device.c_str(), &status), 0);
  testing::TempFolder folder;
  const auto disk = folder.Path() / "disk";
  // Neither this folder nor the name folders in it exist yet. The object has to cope with that and
  // notice them when they appear.
  UdevVolumeNames names(disk.string());
  names.Refresh();
  EXPECT_EQ(names.UuidOf(status.st_rdev), nullptr);

  std::filesystem::create_directories(disk / "by-uuid");
  std::filesystem::create_symlink(device, disk / "by-uuid" / "1234-ABCD");
  names.Refresh();
  ASSERT_NE(names.UuidOf(status.st_rdev), nullptr);
  EXPECT_EQ(*names.UuidOf(status.st_rdev), "1234-ABCD");

  const unsigned before = names.Generation();
  std::ofstream(folder.Path() / "unrelated") << "x";  // a change beside the folders changes no name
  names.Refresh();
  EXPECT_EQ(names.Generation(), before);

  const auto uuids = disk / "by-uuid";
  struct stat folderTimes {};
  // The times are saved before the link is exchanged, as the exchange itself changes them.
  ASSERT_EQ(stat(uuids.c_str(), &folderTimes), 0);
  std::filesystem::remove(uuids / "1234-ABCD");
  std::filesystem::create_symlink(device, uuids / "5678-EF01");
  // utimensat expects the access time first and the modification time second. Putting the old
  // times back has to come after the remove and the create. From then on the folder looks
  // untouched by its times, so only a real watch can find the new UUID.
  const timespec unchanged[2] = {folderTimes.st_atim, folderTimes.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, uuids.c_str(), unchanged, 0), 0);
  names.Refresh();
  EXPECT_NE(names.Generation(), before);
  EXPECT_EQ(*names.UuidOf(status.st_rdev), "5678-EF01");
}

// libblkid reads an image file like a device, so no mount (and no root) is needed here.
TEST(ReadDeviceNames, ReadsLabelAndUuidOfAFileSystemImage) {
  const auto mkfs = testing::FindTool({"/usr/sbin/mkfs.vfat", "/sbin/mkfs.vfat", "/usr/sbin/mkfs.fat"});
  if (!mkfs) GTEST_SKIP() << "no mkfs.vfat";
  testing::TempFolder folder;
  // The serial and the label are fixed on the command line, so the expected values below do not
  // depend on the time or on the version of the tool.
  const std::string image = testing::MakeImage(folder, "fat.img", 8 << 20, {*mkfs, "-i", "1234ABCD", "-n", "QV_FAT"});
  ASSERT_FALSE(image.empty());
  VolumeNames names;
  ASSERT_TRUE(ReadDeviceNames(image, names));
  EXPECT_EQ(names.label, "QV_FAT");
  EXPECT_EQ(names.uuid, "1234-ABCD");
  // Closes the circle: the text that libblkid shows turns back into the number that was handed to
  // mkfs.
  EXPECT_EQ(SerialFromUuid(names.uuid), 0x1234ABCDu);

  EXPECT_FALSE(ReadDeviceNames((folder.Path() / "missing.img").string(), names));
}

TEST(ProbeMount, MeasuresTheRootAndNoticesMountsThatAreGone) {
  struct statvfs root {};
  // An independent measurement of the same file system, to compare with what the probe reports.
  ASSERT_EQ(statvfs("/", &root), 0);
  MountProbeResult result;
  ProbeMount({"/", 0, {}}, result);
  EXPECT_FALSE(result.rootMissing);
  EXPECT_EQ(result.reachCode, kEntryFound);
  ASSERT_TRUE(result.sizesRead);
  // f_blocks counts units of f_frsize, not of f_bsize, so this product is the size in bytes.
  EXPECT_EQ(result.totalBytes, static_cast<std::int64_t>(root.f_blocks * root.f_frsize));
  EXPECT_FALSE(result.namesAsked);

  testing::TempFolder folder;
  const std::string file = (folder.Path() / "file").string();
  std::ofstream(file) << "x";
  struct Case {
    MountProbeRequest request;
    int reachCode;
  };
  // Three ways for a mount to be gone: the path does not exist, it is a file, or the folder exists
  // but belongs to a mount with a different id. The last one matters because a folder remains
  // after its file system is unmounted, and measuring it would give the sizes of the disk below.
  const Case gone[] = {
      {{"/nonexistent/quarvelin", 0, {}}, kPathNotFound},
      {{file, 0, {}}, kPathNotFound},
      {{folder.Path().string(), std::numeric_limits<int>::max(), {}}, kPathNotFound},  // another mount's id
  };
  for (const auto& c : gone) {
    // The same result object is used again for each probe. It still holds the sizes read from "/",
    // so the check of sizesRead also shows that a failed probe clears what an earlier one left.
    ProbeMount(c.request, result);
    EXPECT_TRUE(result.rootMissing) << c.request.target;
    EXPECT_EQ(result.reachCode, c.reachCode) << c.request.target;
    EXPECT_FALSE(result.sizesRead) << c.request.target;
  }
}

}  // namespace
}  // namespace quarvelin
