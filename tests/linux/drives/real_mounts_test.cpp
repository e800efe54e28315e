// The drive survey on this machine with mounts made by the test: tmpfs, loop images, a FUSE
// file system that never answers. Needs root; skips elsewhere.
#include "real_mounts.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drives/collect_drive_records.h"
#include "drives/drive_record.h"
#include "platform/linux/linux_drive_system.h"

namespace quarvelin {
namespace {

using testing::CanMount;
using testing::FindTool;
using testing::HelperProcess;
using testing::LoopDevice;
using testing::MakeImage;
using testing::ScopedMount;
using testing::TempFolder;

#define SKIP_UNLESS_ROOT() \
  if (!CanMount()) GTEST_SKIP() << "mounting needs root"

std::size_t ThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

std::optional<char> LetterOf(const LinuxDriveSystem& drives, const std::string& target) {
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (const MountEntry* mount = drives.MountOf(letter); mount && mount->target == target) return letter;
  return std::nullopt;
}

// The survey's record for the mount at target; empty when it has none.
std::string RecordOf(LinuxDriveSystem& drives, const std::string& target, bool includeAll = false) {
  std::vector<std::string> records;
  CollectDriveRecords(drives, records, includeAll, includeAll);
  const auto letter = LetterOf(drives, target);
  if (!letter) return {};
  for (const auto& record : records)
    if (record[0] == *letter) return record;
  return {};
}

std::string Kb(std::uint64_t blocks, std::uint64_t unit) { return std::to_string(blocks * unit / 1024); }

TEST(RealMounts, ATmpfsIsARamDiskMeasuredLikeStatvfs) {
  SKIP_UNLESS_ROOT();
  TempFolder folder;
  const ScopedMount ram("quarvelin-ram", folder.Folder("ram"), "tmpfs", "size=8m");
  if (!ram.Mounted()) GTEST_SKIP() << "cannot mount tmpfs: " << ram.Error();
  struct statvfs figures {};
  ASSERT_EQ(statvfs(ram.Target().c_str(), &figures), 0);

  LinuxDriveSystem drives;
  const std::string record = RecordOf(drives, ram.Target());
  const auto fields = SplitDriveRecord(record);
  EXPECT_EQ(fields.typeCode, "6") << record;
  EXPECT_EQ(fields.label, ram.Target()) << record;  // no label: the mount point names it
  EXPECT_EQ(fields.fileSystem, "tmpfs") << record;
  EXPECT_EQ(fields.serial.size(), 9u) << record;
  EXPECT_EQ(fields.totalKb, Kb(figures.f_blocks, figures.f_frsize)) << record;
  EXPECT_EQ(fields.freeKb, Kb(figures.f_bavail, figures.f_frsize)) << record;
  EXPECT_EQ(fields.freePercent, "100") << record;
}

TEST(RealMounts, ALoopMountedExt4ShowsItsLabel) {
  SKIP_UNLESS_ROOT();
  const auto mkfs = FindTool({"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"});
  if (!mkfs) GTEST_SKIP() << "no mkfs.ext4";
  TempFolder folder;
  const std::string image = MakeImage(folder, "ext4.img", 16 << 20, {*mkfs, "-q", "-F", "-L", "QV_EXT4"});
  ASSERT_FALSE(image.empty());
  const LoopDevice loop(image);
  if (!loop.Ready()) GTEST_SKIP() << "no free loop device";
  const ScopedMount disk(loop.Device(), folder.Folder("ext4"), "ext4");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount ext4: " << disk.Error();

  LinuxDriveSystem drives;
  const std::string record = RecordOf(drives, disk.Target());
  const auto fields = SplitDriveRecord(record);
  EXPECT_EQ(fields.typeCode, "3") << record;
  EXPECT_EQ(fields.label, "QV_EXT4") << record;
  EXPECT_EQ(fields.fileSystem, "ext4") << record;
  EXPECT_NE(ReadRecordNumber(fields.totalKb).value_or(0), 0) << record;
}

TEST(RealMounts, AVfatImageShowsItsVolumeIdAsTheSerial) {
  SKIP_UNLESS_ROOT();
  const auto mkfs = FindTool({"/usr/sbin/mkfs.vfat", "/sbin/mkfs.vfat", "/usr/sbin/mkfs.fat"});
  if (!mkfs) GTEST_SKIP() << "no mkfs.vfat";
  TempFolder folder;
  const std::string image = MakeImage(folder, "fat.img", 8 << 20, {*mkfs, "-i", "1234ABCD", "-n", "QV_FAT"});
  ASSERT_FALSE(image.empty());
  const LoopDevice loop(image);
  if (!loop.Ready()) GTEST_SKIP() << "no free loop device";
  const ScopedMount disk(loop.Device(), folder.Folder("fat"), "vfat");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount vfat: " << disk.Error();

  LinuxDriveSystem drives;
  const std::string record = RecordOf(drives, disk.Target());
  const auto fields = SplitDriveRecord(record);
  EXPECT_EQ(fields.serial, "1234-ABCD") << record;
  EXPECT_EQ(fields.label, "QV_FAT") << record;
  EXPECT_EQ(fields.fileSystem, "vfat") << record;
}

TEST(RealMounts, BlanksAndCommasInAMountPointKeepTheRecordWhole) {
  SKIP_UNLESS_ROOT();
  TempFolder folder;
  const ScopedMount ram("tmpfs", folder.Folder("my disk, second"), "tmpfs", "size=1m");
  if (!ram.Mounted()) GTEST_SKIP() << "cannot mount tmpfs: " << ram.Error();
  LinuxDriveSystem drives;
  const std::string record = RecordOf(drives, ram.Target());
  const auto fields = SplitDriveRecord(record);
  EXPECT_EQ(fields.label, (folder.Path() / "my disk; second").string()) << record;
  EXPECT_EQ(fields.fileSystem, "tmpfs") << record;
  EXPECT_EQ(fields.freePercent, "100") << record;
}

TEST(RealMounts, MountsKeepTheirLettersAndUnmountingFreesThem) {
  SKIP_UNLESS_ROOT();
  TempFolder folder;
  ScopedMount first("tmpfs", folder.Folder("first"), "tmpfs", "size=1m");
  const ScopedMount second("tmpfs", folder.Folder("second"), "tmpfs", "size=1m");
  if (!first.Mounted() || !second.Mounted()) GTEST_SKIP() << "cannot mount tmpfs";
  LinuxDriveSystem drives;
  drives.LogicalDrives();
  const auto firstLetter = LetterOf(drives, first.Target());
  const auto secondLetter = LetterOf(drives, second.Target());
  ASSERT_TRUE(firstLetter && secondLetter);
  EXPECT_LT(*firstLetter, *secondLetter);
  EXPECT_EQ(drives.MountOf('C')->target, "/");

  first.Unmount();
  const std::uint32_t mask = drives.LogicalDrives();
  EXPECT_FALSE(LetterOf(drives, first.Target()));
  EXPECT_EQ(LetterOf(drives, second.Target()), secondLetter);
  // The letter is free again unless another mount of this machine took it meanwhile.
  if (const MountEntry* now = drives.MountOf(*firstLetter)) {
    EXPECT_NE(now->target, first.Target());
  } else {
    EXPECT_EQ(mask >> (*firstLetter - 'A') & 1, 0u);
  }
}

// Passes every query to the real drive table, but unmounts one mount right after the drive
// table was read: the mount disappears during the walk.
class UnmountDuringWalk : public DriveSystem {
 public:
  UnmountDuringWalk(LinuxDriveSystem& drives, ScopedMount& mount, bool removeFolder)
      : drives_(drives), mount_(mount), removeFolder_(removeFolder) {}
  std::uint32_t LogicalDrives() override {
    const std::uint32_t mask = drives_.LogicalDrives();
    mount_.Unmount();
    if (removeFolder_) std::filesystem::remove(mount_.Target());
    return mask;
  }
  int DriveTypeOf(char letter) override { return drives_.DriveTypeOf(letter); }
  unsigned SetErrorMode(unsigned mode) override { return drives_.SetErrorMode(mode); }
  int FindFirstEntry(char letter) override { return drives_.FindFirstEntry(letter); }
  std::optional<std::int64_t> TotalBytes(char letter) override { return drives_.TotalBytes(letter); }
  std::optional<std::int64_t> FreeBytesForCaller(char letter) override { return drives_.FreeBytesForCaller(letter); }
  std::optional<VolumeInformation> VolumeInfo(char letter) override { return drives_.VolumeInfo(letter); }

 private:
  LinuxDriveSystem& drives_;
  ScopedMount& mount_;
  bool removeFolder_;
};

TEST(RealMounts, AMountThatGoesDuringTheWalkGivesTheFailureValues) {
  SKIP_UNLESS_ROOT();
  for (const bool removeFolder : {false, true}) {
    TempFolder folder;
    ScopedMount ram("tmpfs", folder.Folder("going"), "tmpfs", "size=1m");
    if (!ram.Mounted()) GTEST_SKIP() << "cannot mount tmpfs: " << ram.Error();
    LinuxDriveSystem drives;
    UnmountDuringWalk walk(drives, ram, removeFolder);
    std::vector<std::string> records;
    CollectDriveRecords(walk, records, false, false);
    const auto letter = LetterOf(drives, ram.Target());
    ASSERT_TRUE(letter);
    const std::string expected = std::string(1, *letter) + ":,1,,,,0,0,100";
    EXPECT_NE(std::find(records.begin(), records.end(), expected), records.end()) << removeFolder;
  }
}

#ifdef QUARVELIN_FUSE_HANG_HELPER
TEST(RealMounts, ANetworkDriveThatNeverAnswersIsUnreachableWithoutHoldingTheCaller) {
  SKIP_UNLESS_ROOT();
  if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse";
  TempFolder folder;
  const std::string target = folder.Folder("hang");
  HelperProcess helper({QUARVELIN_FUSE_HANG_HELPER, target});
  if (!helper.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  ScopedMount hang = ScopedMount::Adopt(target);
  struct Cleanup {
    HelperProcess& helper;
    ScopedMount& mount;
    ~Cleanup() {
      helper.Stop();  // releases every pending request, so the unmount cannot hang
      mount.Unmount();
    }
  } cleanup{helper, hang};

  const std::size_t threadsBefore = ThreadCount();
  LinuxDriveSystem drives;
  auto started = std::chrono::steady_clock::now();
  const std::string record = RecordOf(drives, target);
  const auto firstSurvey = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.substr(1), ":,-4,,,,0,0,100");
  EXPECT_EQ(drives.StuckMountCount(), 1u);

  // While the first probe is still stuck: answered at once, no new wait, and no thread beyond the
  // one stuck worker and the one that serves the other mounts.
  started = std::chrono::steady_clock::now();
  for (int survey = 0; survey < 5; ++survey) EXPECT_EQ(RecordOf(drives, target).substr(1), ":,-4,,,,0,0,100");
  const auto laterSurveys = (std::chrono::steady_clock::now() - started) / 5;
  EXPECT_LE(ThreadCount(), threadsBefore + 2);
  EXPECT_EQ(drives.StuckMountCount(), 1u);
  std::printf("[ info ] survey with a new hung mount %lld ms, with it stuck %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(firstSurvey).count()),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(laterSurveys).count()));

  // Once the file system is gone, the stuck worker comes back and ends.
  helper.Stop();
  for (int wait = 0; wait < 500 && drives.StuckMountCount() != 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(drives.StuckMountCount(), 0u);
  // A FUSE mount without its server is "not connected": still unreachable.
  EXPECT_EQ(RecordOf(drives, target).substr(1), ":,-4,,,,0,0,100");

  hang.Unmount();
  drives.LogicalDrives();
  EXPECT_FALSE(LetterOf(drives, target));
}
#endif

}  // namespace
}  // namespace quarvelin
