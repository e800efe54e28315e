// The drive table's probes through a scripted probe helper that touches no mount (slow, dead and
// gone mounts are told by their paths), so every case runs without privileges.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "drives/collect_drive_records.h"
#include "drives/drive_record.h"
#include "linux/linux_drive_system.h"
#include "real_mounts.h"

namespace quarvelin {
namespace {

using std::chrono::milliseconds;
using testing::TempFolder;

std::size_t ThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

bool ProcessExists(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

// RAM disks at the given mount points; the scripted helper answers for them by their paths.
class Table {
 public:
  explicit Table(const TempFolder& folder) : path_((folder.Path() / "mountinfo").string()) {}
  void Write(const std::vector<std::string>& targets) const {
    std::ofstream file(path_, std::ios::trunc);
    int id = 100;
    for (const auto& target : targets) file << id << " 1 0:" << id << " / " << target << " rw - tmpfs t rw\n", ++id;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Mount point -> record of one survey.
std::map<std::string, std::string> Survey(LinuxDriveSystem& drives) {
  std::vector<std::string> records;
  CollectDriveRecords(drives, records, false, false);
  std::map<std::string, std::string> byTarget;
  for (const auto& record : records)
    if (const MountEntry* mount = drives.MountOf(record[0])) byTarget[mount->target] = record.substr(3);
  return byTarget;
}

// The record of a RAM disk the scripted helper measured: 1 MiB per character of its path.
std::string Measured(const std::string& target) {
  const std::string kb = std::to_string(target.size() * 1024);
  const std::string half = std::to_string(target.size() * 512);
  return "6," + target + ",tmpfs,0000-0000," + kb + "," + half + ",50";
}
const std::string kNotYetMeasured = "6,,,,0,0,100";
const std::string kUnreachable = "-6,,,,0,0,100";

// Short limits, so that a dead mount is found out quickly.
ProbeLimits QuickLimits() {
  ProbeLimits limits;
  limits.stallLimit = milliseconds(200);
  limits.unreachableAfter = milliseconds(1500);
  return limits;
}

class ProbeHelperTest : public ::testing::Test {
 protected:
  TempFolder folder;
  Table table{folder};
};

TEST_F(ProbeHelperTest, OneHelperAnswersEveryPassAndNoThreadIsAdded) {
  const std::size_t threads = ThreadCount();
  table.Write({"/a", "/bbb", "/dead/x"});
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED);
  const std::map<std::string, std::string> expected{
      {"/a", Measured("/a")}, {"/bbb", Measured("/bbb")}, {"/dead/x", kUnreachable}};
  EXPECT_EQ(Survey(drives), expected);
  const pid_t helper = drives.ProbeHelperPid();
  EXPECT_GT(helper, 0);
  for (int pass = 0; pass < 20; ++pass) EXPECT_EQ(Survey(drives), expected);
  EXPECT_EQ(drives.ProbeHelperPid(), helper);
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_EQ(drives.StuckMountCount(), 0u);
}

TEST_F(ProbeHelperTest, AMountThatAnswersAfterTheBudgetKeepsItsFiguresAndIsNeverUnreachable) {
  table.Write({"/a", "/slow150"});  // three calls of 150 ms: every answer comes after the 50 ms budget
  ProbeLimits limits;
  limits.unreachableAfter = milliseconds(2000);
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED, limits);
  // The first pass waits for real figures.
  EXPECT_EQ(Survey(drives)["/slow150"], Measured("/slow150"));
  auto longest = milliseconds(0);
  for (int pass = 0; pass < 12; ++pass) {
    std::this_thread::sleep_for(milliseconds(150));
    const auto start = std::chrono::steady_clock::now();
    const auto records = Survey(drives);
    longest = std::max(longest, std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start));
    EXPECT_EQ(records.at("/slow150"), Measured("/slow150")) << pass;
    EXPECT_EQ(records.at("/a"), Measured("/a")) << pass;
  }
  std::printf("[ info ] longest pass with a mount answering in 450 ms: %lld ms\n",
              static_cast<long long>(longest.count()));
  EXPECT_EQ(drives.StuckMountCount(), 0u);

  // A slow mount that comes later has no figures at first, but is not unreachable.
  table.Write({"/a", "/slow150", "/slow100/new"});
  const std::string fresh = Survey(drives).at("/slow100/new");
  EXPECT_TRUE(fresh == kNotYetMeasured || fresh == Measured("/slow100/new")) << fresh;
  std::string later;
  for (int pass = 0; pass < 40 && later != Measured("/slow100/new"); ++pass) {
    std::this_thread::sleep_for(milliseconds(100));
    later = Survey(drives).at("/slow100/new");
    EXPECT_NE(later, kUnreachable);
  }
  EXPECT_EQ(later, Measured("/slow100/new"));
}

TEST_F(ProbeHelperTest, ADeadMountTurnsUnreachableWhileTheMountsAfterItStillAnswer) {
  table.Write({"/a", "/hang/x", "/ccc"});
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED, QuickLimits());
  auto records = Survey(drives);
  EXPECT_EQ(records.at("/a"), Measured("/a"));
  EXPECT_EQ(records.at("/ccc"), Measured("/ccc"));
  EXPECT_EQ(records.at("/hang/x"), kNotYetMeasured) << "unreachable only after the unreachable limit";
  for (int pass = 0; pass < 80 && records.at("/hang/x") != kUnreachable; ++pass) {
    std::this_thread::sleep_for(milliseconds(100));
    records = Survey(drives);
    EXPECT_EQ(records.at("/a"), Measured("/a"));
    EXPECT_EQ(records.at("/ccc"), Measured("/ccc"));
  }
  EXPECT_EQ(records.at("/hang/x"), kUnreachable);
}

TEST_F(ProbeHelperTest, AHelperKilledFromOutsideIsReplacedAtTheNextPass) {
  table.Write({"/a", "/bbb"});
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED);
  Survey(drives);
  const pid_t first = drives.ProbeHelperPid();
  ASSERT_GT(first, 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  std::this_thread::sleep_for(milliseconds(50));
  const auto records = Survey(drives);
  EXPECT_EQ(records.at("/a"), Measured("/a"));
  EXPECT_EQ(records.at("/bbb"), Measured("/bbb"));
  EXPECT_GT(drives.ProbeHelperPid(), 0);
  EXPECT_NE(drives.ProbeHelperPid(), first);
  Survey(drives);
  EXPECT_FALSE(ProcessExists(first)) << "the killed helper is reaped";
}

// With no drive left to ask, no send notices the helper's end: the pass looks once, so it is reaped.
TEST_F(ProbeHelperTest, AHelperThatEndsWhileThereIsNothingToAskIsStillReaped) {
  table.Write({"/a"});
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED);
  Survey(drives);
  const pid_t helper = drives.ProbeHelperPid();
  ASSERT_GT(helper, 0);
  table.Write({});
  Survey(drives);
  ASSERT_EQ(kill(helper, SIGKILL), 0);
  for (int pass = 0; pass < 50 && ProcessExists(helper); ++pass) {
    std::this_thread::sleep_for(milliseconds(10));
    Survey(drives);
  }
  EXPECT_FALSE(ProcessExists(helper)) << "not left a zombie";
}

TEST_F(ProbeHelperTest, WithoutAHelperEveryMountIsUnreachableAndNothingIsAskedHere) {
  table.Write({"/a", "/gone/x"});
  LinuxDriveSystem drives(table.Path(), (folder.Path() / "no-such-helper").string());
  const std::map<std::string, std::string> expected{{"/a", kUnreachable}, {"/gone/x", kUnreachable}};
  EXPECT_EQ(Survey(drives), expected);
  EXPECT_EQ(Survey(drives), expected);
  EXPECT_EQ(drives.ProbeHelperPid(), -1);
}

TEST_F(ProbeHelperTest, EndingWhileTheHelperIsBusyDoesNotWaitForIt) {
  table.Write({"/a"});
  pid_t helper = -1;
  {
    LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED);
    drives.LogicalDrives();
    table.Write({"/a", "/hang/x"});
    drives.LogicalDrives();  // the helper is now inside the call that never comes back
    helper = drives.ProbeHelperPid();
    ASSERT_GT(helper, 0);
  }
  // Killed at the end, and gone once reaped by whoever waits for it.
  for (int wait = 0; wait < 100 && ProcessExists(helper); ++wait) {
    waitpid(helper, nullptr, WNOHANG);
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_FALSE(ProcessExists(helper));
}

}  // namespace
}  // namespace quarvelin
