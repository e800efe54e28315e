// The pieces of the Linux drive layer that work on given facts, and the probe on this machine's "/".
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/drive_system.h"
#include "platform/linux/mount_classes.h"
#include "platform/linux/volume_names.h"
#include "probe/device_names.h"
#include "probe/mount_probe.h"
#include "real_mounts.h"

namespace quarvelin {
namespace {

MountEntry Mount(const std::string& fileSystem, const std::string& target = "/mnt/x",
                 const std::string& source = "src") {
  MountEntry mount;
  mount.fileSystem = fileSystem;
  mount.target = target;
  mount.source = source;
  return mount;
}

TEST(DriveKindOf, FollowsTheFileSystemAndTheBackingDevice) {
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
    const char* fileSystem;
    BlockDeviceFacts device;
    int kind;
  };
  const Case cases[] = {
      {"iso9660", none, kDriveCdRom},       {"udf", disk, kDriveCdRom},           {"ext4", optical, kDriveCdRom},
      {"vfat", removable, kDriveRemovable}, {"nfs4", none, kDriveRemote},         {"cifs", none, kDriveRemote},
      {"fuse.sshfs", none, kDriveRemote},   {"ceph", none, kDriveRemote},         {"9p", none, kDriveRemote},
      {"tmpfs", none, kDriveRamDisk},       {"ramfs", none, kDriveRamDisk},       {"ext4", zram, kDriveRamDisk},
      {"ext4", disk, kDriveFixed},          {"btrfs", disk, kDriveFixed},         {"fuseblk", disk, kDriveFixed},
      {"overlay", none, kDriveUnknown},     {"fuse.rclone", none, kDriveUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveKindOf(Mount(c.fileSystem), c.device), c.kind) << c.fileSystem;
}

TEST(IsDriveMount, LeavesOutPseudoRuntimeAndApplicationMounts) {
  struct Case {
    MountEntry mount;
    bool listed;
  };
  const Case cases[] = {
      {Mount("ext4", "/home", "/dev/sda2"), true},
      {Mount("tmpfs", "/tmp"), true},
      {Mount("tmpfs", "/dev/shm"), false},
      {Mount("tmpfs", "/run/user/1000"), false},
      {Mount("tmpfs", "/sys/fs/cgroup"), false},
      {Mount("tmpfs", "/runner"), true},
      {Mount("proc", "/proc"), false},
      {Mount("cgroup2", "/sys/fs/cgroup"), false},
      {Mount("autofs", "/net"), false},
      {Mount("devpts", "/dev/pts"), false},
      {Mount("squashfs", "/snap/x/1", "/dev/loop3"), false},
      {Mount("fuse.squashfuse", "/tmp/app"), false},
      {Mount("fuse.portal", "/run/user/1000/doc"), false},
      {Mount("fuse.gvfsd-fuse", "/run/user/1000/gvfs"), false},
      {Mount("overlay", "/"), true},
      {Mount("fuse", "/mnt/fuse"), true},
      {Mount("nfs4", "/net/share", "srv:/x"), true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDriveMount(c.mount), c.listed) << c.mount.fileSystem << " " << c.mount.target;
}

TEST(SerialFromUuid, TakesTheSerialEachFileSystemShows) {
  struct Case {
    const char* uuid;
    std::optional<std::uint32_t> serial;
  };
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
  EXPECT_EQ(FoldFileSystemId(0x1122334455667788ULL), 0x11223344u ^ 0x55667788u);
}

TEST(DecodeUdevName, UndoesHexEscapes) {
  EXPECT_EQ(DecodeUdevName("USB\\x20DISK"), "USB DISK");
  EXPECT_EQ(DecodeUdevName("a\\x2fb\\x5c"), "a/b\\");
  EXPECT_EQ(DecodeUdevName("bad\\x2"), "bad\\x2");
  EXPECT_EQ(DecodeUdevName("bad\\xzz"), "bad\\xzz");
}

TEST(ClampedBytes, StaysInTheSigned64BitRange) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(ClampedBytes(10, 4096), 40960);
  EXPECT_EQ(ClampedBytes(0, 4096), 0);
  EXPECT_EQ(ClampedBytes(std::uint64_t{1} << 52, 4096), kMax);  // 2^64: wraps without the clamp
  EXPECT_EQ(ClampedBytes(std::uint64_t{1} << 51, 4096), kMax);  // 2^63
  EXPECT_EQ(ClampedBytes((std::uint64_t{1} << 51) - 1, 4096), kMax - 4095);
}

TEST(ReachCodeOfErrno, MapsNetworkFailuresToTheThreeUnreachableCodes) {
  for (int error : {EHOSTUNREACH, ENETUNREACH, ENETDOWN, ECONNREFUSED})
    EXPECT_EQ(ReachCodeOfErrno(error), kBadNetPath) << error;
  EXPECT_EQ(ReachCodeOfErrno(ETIMEDOUT), kNetworkBusy);
  for (int error : {ENOTCONN, ESTALE, EHOSTDOWN, ECONNRESET, ECONNABORTED})
    EXPECT_EQ(ReachCodeOfErrno(error), kDeviceGone) << error;
  for (int error : {0, EACCES, ENOENT, EIO, ENOMEDIUM, EINVAL})
    EXPECT_FALSE(IsUnreachableCode(ReachCodeOfErrno(error))) << error;
}

TEST(UdevVolumeNames, IndexesLinksByDeviceAndRereadsOnlyOnChange) {
  // Any block device of this machine serves as the target of the links.
  std::string device;
  for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
    struct stat status {};
    if (stat(entry.path().c_str(), &status) == 0 && S_ISBLK(status.st_mode)) device = entry.path();
    if (!device.empty()) break;
  }
  if (device.empty()) GTEST_SKIP() << "no block device in /dev";
  struct stat status {};
  ASSERT_EQ(stat(device.c_str(), &status), 0);

  testing::TempFolder folder;
  const auto labels = folder.Path() / "by-label";
  std::filesystem::create_directories(labels);
  std::filesystem::create_symlink(device, labels / "MY\\x20DATA");
  std::filesystem::create_symlink("/nonexistent", labels / "DANGLING");
  UdevVolumeNames names(folder.Path().string());
  names.Refresh();
  const unsigned first = names.Generation();
  ASSERT_NE(names.LabelOf(status.st_rdev), nullptr);
  EXPECT_EQ(*names.LabelOf(status.st_rdev), "MY DATA");
  EXPECT_EQ(names.UuidOf(status.st_rdev), nullptr);

  names.Refresh();
  EXPECT_EQ(names.Generation(), first);

  std::filesystem::remove(labels / "MY\\x20DATA");
  std::filesystem::create_symlink(device, labels / "RENAMED");
  names.Refresh();
  EXPECT_NE(names.Generation(), first);
  EXPECT_EQ(*names.LabelOf(status.st_rdev), "RENAMED");
}

// libblkid reads an image file like a device, so no mount (and no root) is needed here.
TEST(ReadDeviceNames, ReadsLabelAndUuidOfAFileSystemImage) {
  const auto mkfs = testing::FindTool({"/usr/sbin/mkfs.vfat", "/sbin/mkfs.vfat", "/usr/sbin/mkfs.fat"});
  if (!mkfs) GTEST_SKIP() << "no mkfs.vfat";
  testing::TempFolder folder;
  const std::string image = testing::MakeImage(folder, "fat.img", 8 << 20, {*mkfs, "-i", "1234ABCD", "-n", "QV_FAT"});
  ASSERT_FALSE(image.empty());
  VolumeNames names;
  ASSERT_TRUE(ReadDeviceNames(image, names));
  EXPECT_EQ(names.label, "QV_FAT");
  EXPECT_EQ(names.uuid, "1234-ABCD");
  EXPECT_EQ(SerialFromUuid(names.uuid), 0x1234ABCDu);

  EXPECT_FALSE(ReadDeviceNames((folder.Path() / "missing.img").string(), names));
}

TEST(ProbeMount, MeasuresTheRootAndNoticesMountsThatAreGone) {
  struct statvfs root {};
  ASSERT_EQ(statvfs("/", &root), 0);
  MountProbeResult result;
  ProbeMount({"/", 0, {}}, result);
  EXPECT_FALSE(result.rootMissing);
  EXPECT_EQ(result.reachCode, kEntryFound);
  ASSERT_TRUE(result.sizesRead);
  EXPECT_EQ(result.totalBytes, static_cast<std::int64_t>(root.f_blocks * root.f_frsize));
  EXPECT_FALSE(result.namesAsked);

  testing::TempFolder folder;
  const std::string file = (folder.Path() / "file").string();
  std::ofstream(file) << "x";
  struct Case {
    MountProbeRequest request;
    int reachCode;
  };
  const Case gone[] = {
      {{"/nonexistent/quarvelin", 0, {}}, kPathNotFound},
      {{file, 0, {}}, kPathNotFound},
      {{folder.Path().string(), std::numeric_limits<int>::max(), {}}, kPathNotFound},  // another mount's id
  };
  for (const auto& c : gone) {
    ProbeMount(c.request, result);
    EXPECT_TRUE(result.rootMissing) << c.request.target;
    EXPECT_EQ(result.reachCode, c.reachCode) << c.request.target;
    EXPECT_FALSE(result.sizesRead) << c.request.target;
  }
}

}  // namespace
}  // namespace quarvelin
