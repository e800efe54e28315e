// The drive table's probes through a scripted probe helper that touches no mount (slow, dead and
// gone mounts are told by their paths), so every case runs without privileges.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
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
const std::string kUnreachable = "-6,,tmpfs,,0,0,100";  // the file system type from the mount table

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
  const std::string missing = (folder.Path() / "no-such-helper").string();
  LinuxDriveSystem drives(table.Path(), missing);
  const std::map<std::string, std::string> expected{{"/a", kUnreachable}, {"/gone/x", kUnreachable}};
  EXPECT_EQ(Survey(drives), expected);
  EXPECT_EQ(Survey(drives), expected);
  EXPECT_EQ(drives.ProbeHelperPid(), -1);
  EXPECT_EQ(drives.MeasuringFailure(), "cannot start the probe helper " + missing + ": No such file or directory");
}

// The starts of a helper that ends at once, as counted by the helper itself.
std::size_t StartsOf(const std::filesystem::path& helper) {
  std::error_code error;
  const auto size = std::filesystem::file_size(helper.string() + ".starts", error);
  return error ? 0 : static_cast<std::size_t>(size);
}

TEST_F(ProbeHelperTest, AHelperThatEndsAtOnceIsReportedAndRestartedAtMostOncePerRefreshPeriod) {
  const std::filesystem::path helper = folder.Path() / "quarvelin-probe";
  std::filesystem::copy_file(QUARVELIN_PROBE_DIES, helper);
  table.Write({"/a", "/bbb"});
  ProbeLimits limits;
  limits.restartBackoffLimit = milliseconds(300);
  LinuxDriveSystem drives(table.Path(), helper.string(), limits);
  Survey(drives);
  EXPECT_EQ(drives.MeasuringFailure(), "the probe helper " + helper.string() + " ends before it answers");
  // Passes 20 ms apart: with restarts backing off to 300 ms, about one start in 300 ms, not one a pass.
  const std::size_t early = StartsOf(helper);
  const auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < 150; ++pass) {
    std::this_thread::sleep_for(milliseconds(20));
    const auto records = Survey(drives);
    EXPECT_EQ(records.at("/a"), kUnreachable);
  }
  const std::size_t starts = StartsOf(helper) - early;
  const auto periods = (std::chrono::steady_clock::now() - start) / milliseconds(300);
  std::printf("[ info ] starts of a helper that ends at once in 150 passes: %zu in %lld periods\n", starts,
              static_cast<long long>(periods));
  EXPECT_GE(starts, 3u);
  EXPECT_LE(starts, static_cast<std::size_t>(periods) + 6);  // the first pauses are shorter
  EXPECT_FALSE(drives.MeasuringFailure().empty());
}

// The figures a pass shows are fresh when they show the number written just before it.
class FreshFigures {
 public:
  explicit FreshFigures(const TempFolder& folder) : path_((folder.Path() / "fresh").string()) { Write(); }
  const std::string& Target() const { return path_; }
  // A new free size for the next probe.
  void Write() {
    ++kb_;
    std::ofstream(path_, std::ios::trunc) << kb_;
  }
  std::string Expected() const {
    return "6," + path_ + ",tmpfs,0000-0000,1048576," + std::to_string(kb_) + ",0";  // under 1 % free
  }

 private:
  std::string path_;
  std::int64_t kb_ = 1000;
};

// A pass budget long enough that a slow machine answers within it, and short against the slow mounts.
ProbeLimits IsolationLimits() {
  ProbeLimits limits = QuickLimits();
  limits.passBudget = milliseconds(400);
  limits.stallLimit = milliseconds(400);
  limits.unreachableAfter = milliseconds(5000);
  return limits;
}

TEST_F(ProbeHelperTest, SlowAndDeadMountsHoldBackNoOtherMountsAnswer) {
  FreshFigures fresh(folder);
  // Three calls of 300 ms (slow, measured), one of 600 ms (stuck at the 400 ms stall limit), one dead.
  table.Write({fresh.Target(), "/slow300", "/slow600", "/hang/x"});
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED, IsolationLimits());
  Survey(drives);
  // Helpers to replace the stuck ones have started by now.
  std::this_thread::sleep_for(milliseconds(500));
  Survey(drives);
  int staleAnswers = 0;
  for (int pass = 0; pass < 20; ++pass) {
    fresh.Write();
    const auto records = Survey(drives);
    if (records.at(fresh.Target()) != fresh.Expected()) {
      ++staleAnswers;
      std::printf("[ info ] pass %d: %s\n", pass, records.at(fresh.Target()).c_str());
    }
    EXPECT_NE(records.at("/slow300"), kUnreachable) << pass;
    std::this_thread::sleep_for(milliseconds(100));
  }
  EXPECT_EQ(staleAnswers, 0) << "every pass shows the figures of that pass";
  EXPECT_EQ(Survey(drives).at("/slow300"), Measured("/slow300"));
  EXPECT_EQ(Survey(drives).at("/hang/x"), kUnreachable);
}

TEST_F(ProbeHelperTest, AStoppedHelperIsReplacedAndNoKeptAnswerTurnsUnreachable) {
  FreshFigures fresh(folder);
  table.Write({"/a", fresh.Target()});
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED, IsolationLimits());
  Survey(drives);
  const pid_t stopped = drives.ProbeHelperPid();
  ASSERT_GT(stopped, 0);
  ASSERT_EQ(kill(stopped, SIGSTOP), 0);
  std::string latest;
  // About 4 s of passes: the stopped helper's silence is its own, not the mounts'.
  for (int pass = 0; pass < 40; ++pass) {
    fresh.Write();
    const auto records = Survey(drives);
    EXPECT_EQ(records.at("/a"), Measured("/a")) << pass;
    EXPECT_NE(records.at(fresh.Target()), kUnreachable) << pass;
    latest = records.at(fresh.Target());
    std::this_thread::sleep_for(milliseconds(100));
  }
  EXPECT_EQ(latest, fresh.Expected());
  EXPECT_NE(drives.ProbeHelperPid(), stopped);
  EXPECT_FALSE(ProcessExists(stopped)) << "killed and reaped";
  kill(stopped, SIGCONT);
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
