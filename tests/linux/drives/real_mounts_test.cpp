// The drive survey on this machine with mounts made by the test: tmpfs, loop images, a FUSE
// file system that never answers. Needs root; skips elsewhere.
#include "real_mounts.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drives/collect_drive_records.h"
#include "drives/drive.h"
#include "drives/drive_record.h"
#include "linux/linux_drive_system.h"
#include "set_probe_clock.h"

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

constexpr const char* kMountInfo = "/proc/self/mountinfo";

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

  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER);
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

  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER);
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

  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER);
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
  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER);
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
  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER);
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

// More mounts than letters and than one message to the helper holds: every one is measured in
// each survey, those after Z: without a letter, in the order listed; when a lettered mount goes,
// the first of them takes its letter and the others stay measured.
TEST(RealMounts, EveryMountAfterZIsMeasuredInEverySurvey) {
  SKIP_UNLESS_ROOT();
  TempFolder folder;
  std::vector<ScopedMount> mounts;
  for (int n = 0; n < 100; ++n) {
    mounts.emplace_back("quarvelin-z", folder.Folder("m" + std::to_string(n)), "tmpfs",
                        "size=" + std::to_string(n + 1) + "m");
    if (!mounts.back().Mounted()) GTEST_SKIP() << "cannot mount tmpfs: " << mounts.back().Error();
  }
  ProbeLimits limits;  // each survey waits for every answer: no figure depends on timing
  limits.firstPassWait = limits.passBudget = std::chrono::seconds(60);
  limits.unreachableAfter = std::chrono::seconds(60);
  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER, limits);
  std::vector<Drive> rows;
  // Mount point -> its row's letter ('\0': after Z:) and total MB.
  auto survey = [&] {
    CollectDrives(drives, rows, false, false);
    std::map<std::string, std::pair<char, std::int64_t>> ours;
    bool afterZ = false;
    for (const Drive& row : rows) {
      afterZ = afterZ || row.letter == '\0';
      EXPECT_EQ(row.letter == '\0', afterZ) << "a lettered drive after one without a letter: " << row.mountPoint;
      if (!row.mountPoint.starts_with(folder.Path().string())) continue;
      EXPECT_TRUE(row.Measurable()) << row.mountPoint;
      ours[row.mountPoint] = {row.letter, row.Measurable() ? row.bytes->total / (1024 * 1024) : -1};
    }
    return ours;
  };
  for (int pass = 0; pass < 2; ++pass) {
    const auto ours = survey();
    ASSERT_EQ(ours.size(), mounts.size());
    for (std::size_t n = 0; n < mounts.size(); ++n)
      EXPECT_EQ(ours.at(mounts[n].Target()).second, static_cast<std::int64_t>(n + 1)) << mounts[n].Target();
    EXPECT_EQ(ours.at(mounts.back().Target()).first, '\0');
    const auto& afterZ = drives.UnletteredDrives();
    EXPECT_TRUE(std::any_of(afterZ.begin(), afterZ.end(),
                            [&](const UnletteredDrive& drive) { return drive.rootFolder == mounts.back().Target(); }));
  }
  const auto before = survey();
  const auto firstAfterZ = std::find_if(mounts.begin(), mounts.end(),
                                        [&](const ScopedMount& m) { return before.at(m.Target()).first == '\0'; });
  ASSERT_NE(firstAfterZ, mounts.end());
  const char freed = before.at(mounts.front().Target()).first;
  ASSERT_NE(freed, '\0');
  const std::string taker = firstAfterZ->Target();
  mounts.front().Unmount();
  const auto after = survey();
  EXPECT_FALSE(after.contains(mounts.front().Target()));
  // (The freed letter, unless a mount of another program on this machine came or went meanwhile.)
  EXPECT_NE(after.at(taker).first, '\0') << "freed: " << freed;
  EXPECT_EQ(after.size(), mounts.size() - 1);
}

// The mount table as it was read, kept in a file: the mount can go after the table was read and
// before the helper asks it, as when it goes during a survey.
std::string TableSnapshot(const TempFolder& folder) {
  const std::string path = (folder.Path() / "mountinfo").string();
  std::ifstream live(kMountInfo);
  std::ofstream(path) << live.rdbuf();
  return path;
}

TEST(RealMounts, AMountThatGoesAfterTheTableWasReadGivesTheFailureValues) {
  SKIP_UNLESS_ROOT();
  for (const bool removeFolder : {false, true}) {
    TempFolder folder;
    ScopedMount ram("tmpfs", folder.Folder("going"), "tmpfs", "size=1m");
    if (!ram.Mounted()) GTEST_SKIP() << "cannot mount tmpfs: " << ram.Error();
    const std::string table = TableSnapshot(folder);
    ram.Unmount();
    if (removeFolder) std::filesystem::remove(ram.Target());
    LinuxDriveSystem drives(table, QUARVELIN_PROBE_HELPER);
    const std::string record = RecordOf(drives, ram.Target());
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.substr(1), ":,1,,,,0,0,100") << removeFolder;
  }
}

#if defined(QUARVELIN_FUSE_HANG_HELPER) && defined(QUARVELIN_FUSE_DELAY_HELPER)
using testing::CanMountFuse;
using testing::FuseMount;
using testing::kRealDeadline;
using testing::WithinRealDeadline;

#define SKIP_UNLESS_FUSE() \
  if (!CanMountFuse()) GTEST_SKIP() << "mounting FUSE needs root and /dev/fuse"

const std::string kUnreachableNetworkDrive = ":,-4,,fuse.sshfs,,0,0,100";  // the type from the mount table

// Limits that find a dead mount out quickly, and give up its call soon.
ProbeLimits QuickLimits() {
  ProbeLimits limits;
  limits.stallLimit = std::chrono::milliseconds(300);
  limits.callLimit = std::chrono::milliseconds(500);
  limits.unreachableAfter = std::chrono::milliseconds(1000);
  return limits;
}

// Surveys every 100 ms until the record of the mount is the one wanted (at most the real deadline).
std::string SurveyUntil(LinuxDriveSystem& drives, const std::string& target, const std::string& wanted) {
  std::string record = RecordOf(drives, target);
  const auto giveUpAt = std::chrono::steady_clock::now() + kRealDeadline;
  while (record.substr(1) != wanted && std::chrono::steady_clock::now() < giveUpAt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    record = RecordOf(drives, target);
  }
  return record.substr(1);
}

// Limits for a clock the test sets: what the test does not look at is far off, so that moving the
// clock decides nothing else (a busy helper's reports come in real time, while the clock jumps).
ProbeLimits SetClockLimits(ProbeLimits limits) {
  limits.silenceLimit = std::chrono::hours(1);
  return limits;
}

// A mount that answers late keeps its figures while they are current (two refresh periods); one
// that needs longer (here about 3 s a probe against passes every 250 ms) says it is not answering
// in between, and is never taken for another kind of drive.
TEST(RealMounts, NetworkDrivesThatAnswerLateShowTheirSizesWhileTheyAreCurrent) {
  SKIP_UNLESS_FUSE();
  TempFolder folder;
  FuseMount slow(folder, "slow", QUARVELIN_FUSE_DELAY_HELPER, {"150"});
  FuseMount slower(folder, "slower", QUARVELIN_FUSE_DELAY_HELPER, {"600"});
  if (!slow.Ready() || !slower.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER);
  drives.KeepStuckHelperNotesIn(folder.Path().string());  // no other run's claims or notes
  std::map<std::string, std::string> measured;
  // About five seconds of refreshes, one every 250 ms (how long a pass holds its caller is a
  // figure of bench/drive_pass_hold_bench.cpp).
  for (int pass = 0; pass < 20; ++pass) {
    if (pass > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::vector<std::string> records;
    CollectDriveRecords(drives, records, false, false);
    for (const FuseMount* mount : {&slow, &slower}) {
      const auto letter = LetterOf(drives, mount->Target());
      ASSERT_TRUE(letter);
      for (const auto& record : records) {
        if (record[0] != *letter) continue;
        const auto fields = SplitDriveRecord(record);
        if (mount == &slow) {
          EXPECT_EQ(fields.typeCode, "4") << record;
        }
        EXPECT_TRUE(fields.typeCode == "4" || fields.typeCode == "-4") << record;
        if (fields.typeCode == "4") measured[mount->Target()] = record;
      }
    }
  }
  for (const FuseMount* mount : {&slow, &slower}) {
    const auto fields = SplitDriveRecord(measured[mount->Target()]);
    EXPECT_EQ(fields.label, mount->Target()) << measured[mount->Target()];
    EXPECT_EQ(fields.fileSystem, "fuse.sshfs") << measured[mount->Target()];
    EXPECT_EQ(fields.totalKb, "102400") << measured[mount->Target()];
    EXPECT_EQ(fields.freeKb, "51200") << measured[mount->Target()];
  }
  EXPECT_EQ(drives.StuckMountCount(), 0u);
}

TEST(RealMounts, ANetworkDriveThatNeverAnswersIsUnreachableAndHoldsOneHelper) {
  SKIP_UNLESS_FUSE();
  TempFolder folder;
  FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  const ScopedMount ram("quarvelin-ram", folder.Folder("ram"), "tmpfs", "size=1m");
  if (!hang.Ready() || !ram.Mounted()) GTEST_SKIP() << "cannot mount the FUSE helper or tmpfs";

  const std::size_t threads = ThreadCount();
  const ProbeLimits limits = SetClockLimits(QuickLimits());
  testing::SetProbeClock clock;
  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER, limits);
  drives.KeepProbeTimeWith(clock);
  drives.KeepStuckHelperNotesIn(folder.Path().string());  // no other run's claims or notes
  // The first pass ends once the helper reports the call stalled (in real time).
  EXPECT_NE(RecordOf(drives, hang.Target()).substr(1), kUnreachableNetworkDrive);
  EXPECT_EQ(SplitDriveRecord(RecordOf(drives, ram.Target())).typeCode, "6") << "the other mounts still answer";
  // Past the call limit its helper is given up and left behind; past the unreachable limit the
  // mount is unreachable.
  clock.Advance(limits.callLimit);
  EXPECT_NE(RecordOf(drives, hang.Target()).substr(1), kUnreachableNetworkDrive);
  EXPECT_EQ(drives.StuckMountCount(), 1u);
  clock.Advance(limits.unreachableAfter - limits.callLimit + std::chrono::milliseconds(1));
  EXPECT_EQ(RecordOf(drives, hang.Target()).substr(1), kUnreachableNetworkDrive);
  EXPECT_EQ(SplitDriveRecord(RecordOf(drives, ram.Target())).typeCode, "6") << "the other mounts still answer";

  // While it stays stuck it gets no new request and no new helper; nothing runs in this process.
  const pid_t serving = drives.ProbeHelperPid();
  for (int pass = 0; pass < 5; ++pass) {
    clock.Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(RecordOf(drives, hang.Target()).substr(1), kUnreachableNetworkDrive);
  }
  EXPECT_EQ(drives.StuckMountCount(), 1u);
  EXPECT_EQ(drives.ProbeHelperPid(), serving);
  EXPECT_EQ(ThreadCount(), threads);

  // Once its server is gone, the helper left behind ends; the mount is "not connected".
  hang.StopServer();
  EXPECT_TRUE(WithinRealDeadline([&] { return drives.StuckMountCount() == 0; }));
  EXPECT_EQ(SurveyUntil(drives, hang.Target(), kUnreachableNetworkDrive), kUnreachableNetworkDrive);
  hang.Stop();
  drives.LogicalDrives();
  EXPECT_FALSE(LetterOf(drives, hang.Target()));
}

// The free KB statvfs gives now, as the record writes it.
std::string FreeKbNow(const std::string& target) {
  struct statvfs facts {};
  if (statvfs(target.c_str(), &facts) != 0) return {};
  return std::to_string(static_cast<std::int64_t>(facts.f_bavail * facts.f_frsize) / 1024);
}

// Ten dead mounts (a laptop back from a network with its shares): one stuck helper each, more than
// the cap of helpers left behind frozen, and still C: and the RAM disk have fresh figures each pass.
TEST(RealMounts, TenDeadMountsLeaveEveryOtherDriveFresh) {
  SKIP_UNLESS_FUSE();
  TempFolder folder;
  std::vector<std::unique_ptr<FuseMount>> dead;
  for (int i = 0; i < 10; ++i) {
    dead.push_back(std::make_unique<FuseMount>(folder, "hang" + std::to_string(i), QUARVELIN_FUSE_HANG_HELPER));
    if (!dead.back()->Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  }
  const ScopedMount ram("quarvelin-ram", folder.Folder("ram"), "tmpfs", "size=4m");
  if (!ram.Mounted()) GTEST_SKIP() << "cannot mount tmpfs: " << ram.Error();
  testing::SetProbeClock clock;
  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER, SetClockLimits(QuickLimits()));
  drives.KeepProbeTimeWith(clock);
  drives.KeepStuckHelperNotesIn(folder.Path().string());  // no other run's claims or notes
  std::size_t most = 0;
  // Passes 150 ms apart for about 4 s: the dead mounts stall (in real time, each holding its pass
  // until then), their helpers are given up and left behind.
  for (int pass = 0; pass < 25; ++pass) {
    std::ofstream(ram.Target() + "/file", std::ios::trunc) << std::string(static_cast<std::size_t>(pass) * 65536, 'x');
    const std::string freeKb = FreeKbNow(ram.Target());
    const std::string ramRecord = RecordOf(drives, ram.Target());
    EXPECT_EQ(SplitDriveRecord(ramRecord).freeKb, freeKb) << pass << ": " << ramRecord;
    const std::string rootRecord = RecordOf(drives, "/");
    EXPECT_EQ(SplitDriveRecord(rootRecord).typeCode, "3") << pass << ": " << rootRecord;
    EXPECT_NE(SplitDriveRecord(rootRecord).totalKb, "0") << pass << ": " << rootRecord;
    EXPECT_TRUE(drives.MeasuringFailure().empty()) << drives.MeasuringFailure();
    most = std::max(most, drives.StuckMountCount());
    clock.Advance(std::chrono::milliseconds(150));
  }
  EXPECT_EQ(most, 10u) << "one per dead mount, none again while it stays stuck";
  for (const auto& mount : dead) EXPECT_EQ(RecordOf(drives, mount->Target()).substr(1), kUnreachableNetworkDrive);
  // Once the servers are gone the helpers end and are reaped.
  for (const auto& mount : dead) mount->StopServer();
  EXPECT_TRUE(WithinRealDeadline([&] { return drives.StuckMountCount() == 0; }));
}

// Mounts whose every call takes 1.5 s and 2.5 s, longer than the stall limit: slow is not dead, and
// they are measured while the RAM disk keeps each pass's figures.
TEST(RealMounts, MountsSlowerThanTheStallLimitAreMeasuredWithoutDelayingOthers) {
  SKIP_UNLESS_FUSE();
  TempFolder folder;
  FuseMount slow(folder, "slow", QUARVELIN_FUSE_DELAY_HELPER, {"1500"});
  FuseMount slower(folder, "slower", QUARVELIN_FUSE_DELAY_HELPER, {"2500"});
  const ScopedMount ram("quarvelin-ram", folder.Folder("ram"), "tmpfs", "size=4m");
  if (!slow.Ready() || !slower.Ready() || !ram.Mounted()) GTEST_SKIP() << "cannot mount the FUSE helpers or tmpfs";
  // The clock stands still: each pass waits for the RAM disk's answer, and however long the slow
  // calls take here, no limit of the scheduler is reached.
  testing::SetProbeClock clock;
  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER);
  drives.KeepProbeTimeWith(clock);
  drives.KeepStuckHelperNotesIn(folder.Path().string());  // no other run's claims or notes
  std::map<std::string, bool> measured;
  int stale = 0;
  // Passes until both were measured, for at most 30 s: a probe of the slower mount makes several
  // calls of 2.5 s each, and how many passes fit in that time depends on the machine.
  const auto giveUpAt = std::chrono::steady_clock::now() + kRealDeadline;
  for (int pass = 0;
       std::chrono::steady_clock::now() < giveUpAt && !(measured[slow.Target()] && measured[slower.Target()]); ++pass) {
    std::ofstream(ram.Target() + "/file", std::ios::trunc) << std::string(static_cast<std::size_t>(pass) * 65536, 'x');
    const std::string freeKb = FreeKbNow(ram.Target());
    const std::string ramRecord = RecordOf(drives, ram.Target());
    if (SplitDriveRecord(ramRecord).freeKb != freeKb) ++stale;
    for (const FuseMount* mount : {&slow, &slower}) {
      const std::string record = RecordOf(drives, mount->Target());
      const auto fields = SplitDriveRecord(record);
      if (fields.totalKb == "102400" && fields.freeKb == "51200") measured[mount->Target()] = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(measured[slow.Target()]) << "1.5 s per call";
  EXPECT_TRUE(measured[slower.Target()]) << "2.5 s per call";
  EXPECT_EQ(stale, 0) << "the RAM disk shows each pass's own figures";
  EXPECT_EQ(drives.StuckMountCount(), 0u) << "no call was given up";
}

TEST(RealMounts, ASlowAndADeadMountSpoilNoOtherDrivesFigures) {
  SKIP_UNLESS_FUSE();
  TempFolder folder;
  FuseMount slow(folder, "slow", QUARVELIN_FUSE_DELAY_HELPER, {"2500"});
  FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  const ScopedMount ram("quarvelin-ram", folder.Folder("ram"), "tmpfs", "size=4m");
  if (!slow.Ready() || !hang.Ready() || !ram.Mounted()) GTEST_SKIP() << "cannot mount the FUSE helpers or tmpfs";
  testing::SetProbeClock clock;
  LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER, SetClockLimits({}));
  drives.KeepProbeTimeWith(clock);
  drives.KeepStuckHelperNotesIn(folder.Path().string());  // no other run's claims or notes
  const auto ramLetter = (drives.LogicalDrives(), LetterOf(drives, ram.Target()));
  ASSERT_TRUE(ramLetter);
  int stale = 0;
  // Passes 250 ms apart for 6 s, past the unreachable limit: the slow mount's calls and the dead
  // mount's stall come and go meanwhile (in real time).
  for (int pass = 0; pass < 24; ++pass) {
    clock.Advance(std::chrono::milliseconds(250));
    std::ofstream(ram.Target() + "/file", std::ios::trunc) << std::string(static_cast<std::size_t>(pass) * 65536, 'x');
    const std::string freeKb = FreeKbNow(ram.Target());
    std::vector<std::string> records;
    CollectDriveRecords(drives, records, false, false);
    for (const auto& record : records) {
      const auto fields = SplitDriveRecord(record);
      if (fields.drive == "C:") {
        EXPECT_EQ(fields.typeCode, "3") << pass << ": " << record;
        EXPECT_NE(fields.totalKb, "0") << pass << ": " << record;
        EXPECT_FALSE(fields.label.empty()) << pass << ": " << record;
      }
      if (fields.drive[0] == *ramLetter) {
        EXPECT_EQ(fields.typeCode, "6") << pass << ": " << record;
        if (fields.freeKb != freeKb) ++stale;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(stale, 0) << "the RAM disk shows each pass's own figures";
  EXPECT_EQ(SplitDriveRecord(RecordOf(drives, hang.Target())).typeCode, "-4");
}

// Whether the child ends (and is reaped) within the time; a child that does not is killed.
bool EndsWithin(pid_t child, std::chrono::milliseconds time, int& status) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(child, &status, WNOHANG) == child) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  return false;
}

TEST(RealMounts, AProgramThatSurveyedADeadMountEnds) {
  SKIP_UNLESS_FUSE();
  TempFolder folder;
  FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  if (!hang.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A test program of its own: surveys the live table with the dead mount in it and ends
    // through the normal exit, leak check and all.
    {
      LinuxDriveSystem drives(kMountInfo, QUARVELIN_PROBE_HELPER, QuickLimits());
      for (int pass = 0; pass < 3; ++pass) RecordOf(drives, hang.Target());
    }
    std::exit(0);
  }
  int status = 0;
  // Generous: a program held by the dead mount would never end.
  EXPECT_TRUE(EndsWithin(child, std::chrono::seconds(10), status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
#endif

}  // namespace
}  // namespace quarvelin
