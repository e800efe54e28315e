// The drive table's probes through a scripted probe helper that touches no mount (slow, dead and
// gone mounts are told by their paths), so every case runs without privileges. The scheduler's
// decisions run on a clock the tests set (SetProbeClock); only the helpers' answers come in real
// time, and waits for them are bounded by generous real deadlines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "set_probe_clock.h"

namespace quarvelin {
namespace {

using std::chrono::milliseconds;
using testing::kRealDeadline;
using testing::SetProbeClock;
using testing::TempFolder;
using testing::WithinRealDeadline;

constexpr auto kPeriod = milliseconds(1000);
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

// Limits for a set clock: what a test does not look at is far off, so that moving the clock
// decides nothing else (a busy helper's reports come in real time, while the clock jumps). The
// stall limit is the helper's own, in real time, far above a call that comes back at once.
ProbeLimits SetClockLimits() {
  ProbeLimits limits;
  limits.stallLimit = milliseconds(1000);
  limits.callLimit = std::chrono::hours(2);
  limits.unreachableAfter = std::chrono::hours(1);
  limits.silenceLimit = std::chrono::hours(1);
  return limits;
}

// A mount whose every probe waits until the test lets it answer: a named pipe that the scripted
// helper reads its free KiB from. It stays open here for writing, so the helper's read waits.
class Gate {
 public:
  Gate(const TempFolder& folder, const std::string& name) : path_((folder.Path() / name).string()) {
    mkfifo(path_.c_str(), 0600);
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~Gate() { close(fd_); }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  const std::string& Target() const { return path_; }
  // Lets the probe under way (or the next one) answer with this free size.
  void Let(std::int64_t kb) {
    kb_ = kb;
    const std::string line = std::to_string(kb) + "\n";
    EXPECT_EQ(write(fd_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  std::string Expected() const { return "6," + path_ + ",tmpfs,0000-0000,1048576," + std::to_string(kb_) + ",0"; }

 private:
  std::string path_;
  int fd_ = -1;
  std::int64_t kb_ = 0;
};

class ProbeHelperTest : public ::testing::Test {
 protected:
  TempFolder folder;
  Table table{folder};
  SetProbeClock clock;

  // On the test's clock, with claims and notes of its own: no other run's probes of the same
  // mount ids (those of the scripted table are made up) hold these back.
  void Prepare(LinuxDriveSystem& drives) {
    drives.KeepProbeTimeWith(clock);
    drives.KeepStuckHelperNotesIn(folder.Path().string());
  }
};

TEST_F(ProbeHelperTest, OneHelperAnswersEveryPassAndNoThreadIsAdded) {
  const std::size_t threads = ThreadCount();
  table.Write({"/a", "/bbb", "/dead/x"});
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED);
  Prepare(drives);
  const std::map<std::string, std::string> expected{
      {"/a", Measured("/a")}, {"/bbb", Measured("/bbb")}, {"/dead/x", kUnreachable}};
  EXPECT_EQ(Survey(drives), expected);
  const pid_t helper = drives.ProbeHelperPid();
  EXPECT_GT(helper, 0);
  for (int pass = 0; pass < 20; ++pass) {
    clock.Advance(kPeriod);
    EXPECT_EQ(Survey(drives), expected);
  }
  EXPECT_EQ(drives.ProbeHelperPid(), helper);
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_EQ(drives.StuckMountCount(), 0u);
}

// A mount whose answer comes after its pass keeps its last figures for two refresh periods and is
// then not answering, until the answer comes. One that has never answered has no figures yet, and
// is unreachable only once it has been silent for longer than the unreachable limit.
TEST_F(ProbeHelperTest, LateFiguresLastTwoPeriodsAndASilentMountIsUnreachableAfterTheLimit) {
  Gate gate(folder, "gate");
  table.Write({"/a", gate.Target()});
  ProbeLimits limits = SetClockLimits();
  limits.unreachableAfter = milliseconds(5000);
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED, limits);
  Prepare(drives);
  gate.Let(2000);
  EXPECT_EQ(Survey(drives).at(gate.Target()), gate.Expected());
  // Passes a period apart, each asking the mount again; no answer comes.
  for (int periods = 1; periods <= 3; ++periods) {
    clock.Advance(kPeriod);
    const auto records = Survey(drives);
    EXPECT_EQ(records.at(gate.Target()), periods <= 2 ? gate.Expected() : kUnreachable) << periods;
    EXPECT_EQ(records.at("/a"), Measured("/a")) << periods;
  }
  gate.Let(3000);
  EXPECT_TRUE(WithinRealDeadline([&] { return Survey(drives).at(gate.Target()) == gate.Expected(); }));

  // A mount that comes later and does not answer.
  Gate later(folder, "later");
  table.Write({"/a", gate.Target(), later.Target()});
  EXPECT_EQ(Survey(drives).at(later.Target()), kNotYetMeasured);
  for (const auto step : {milliseconds(2500), milliseconds(2500), milliseconds(1)}) {
    clock.Advance(step);
    EXPECT_EQ(Survey(drives).at(later.Target()), step.count() > 1 ? kNotYetMeasured : kUnreachable) << step.count();
  }
  later.Let(4000);
  EXPECT_TRUE(WithinRealDeadline([&] { return Survey(drives).at(later.Target()) == later.Expected(); }));
  EXPECT_EQ(drives.StuckMountCount(), 0u);
}

TEST_F(ProbeHelperTest, ADeadMountTurnsUnreachableWhileTheMountsAfterItStillAnswer) {
  table.Write({"/a", "/hang/x", "/ccc"});
  ProbeLimits limits = SetClockLimits();
  limits.unreachableAfter = milliseconds(1500);
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED, limits);
  Prepare(drives);
  auto records = Survey(drives);
  EXPECT_EQ(records.at("/a"), Measured("/a"));
  EXPECT_EQ(records.at("/ccc"), Measured("/ccc"));
  EXPECT_EQ(records.at("/hang/x"), kNotYetMeasured) << "unreachable only after the unreachable limit";
  for (int pass = 1; pass <= 4; ++pass) {
    clock.Advance(milliseconds(500));
    records = Survey(drives);
    EXPECT_EQ(records.at("/a"), Measured("/a")) << pass;
    EXPECT_EQ(records.at("/ccc"), Measured("/ccc")) << pass;
    EXPECT_EQ(records.at("/hang/x"), pass * 500 > 1500 ? kUnreachable : kNotYetMeasured) << pass;
  }
}

TEST_F(ProbeHelperTest, AHelperKilledFromOutsideIsReplacedAtTheNextPass) {
  table.Write({"/a", "/bbb"});
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED);
  Prepare(drives);
  Survey(drives);
  const pid_t first = drives.ProbeHelperPid();
  ASSERT_GT(first, 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  clock.Advance(kPeriod);
  const auto records = Survey(drives);
  EXPECT_EQ(records.at("/a"), Measured("/a"));
  EXPECT_EQ(records.at("/bbb"), Measured("/bbb"));
  EXPECT_GT(drives.ProbeHelperPid(), 0);
  EXPECT_NE(drives.ProbeHelperPid(), first);
  EXPECT_TRUE(WithinRealDeadline([&] {
    Survey(drives);
    return !ProcessExists(first);
  })) << "the killed helper is reaped";
}

// With no drive left to ask, no send notices the helper's end: the pass looks once, so it is reaped.
TEST_F(ProbeHelperTest, AHelperThatEndsWhileThereIsNothingToAskIsStillReaped) {
  table.Write({"/a"});
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED);
  Prepare(drives);
  Survey(drives);
  const pid_t helper = drives.ProbeHelperPid();
  ASSERT_GT(helper, 0);
  table.Write({});
  Survey(drives);
  ASSERT_EQ(kill(helper, SIGKILL), 0);
  EXPECT_TRUE(WithinRealDeadline([&] {
    Survey(drives);
    return !ProcessExists(helper);
  })) << "not left a zombie";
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
  Prepare(drives);
  Survey(drives);
  EXPECT_EQ(StartsOf(helper), 2u) << "the first pass tries again once before it tells";
  EXPECT_EQ(drives.MeasuringFailure(), "the probe helper " + helper.string() + " ends before it answers");
  // Passes 20 ms apart for 3 s: restarts back off to one in 300 ms, not one a pass.
  const std::size_t early = StartsOf(helper);
  for (int pass = 0; pass < 150; ++pass) {
    clock.Advance(milliseconds(20));
    const auto records = Survey(drives);
    EXPECT_EQ(records.at("/a"), kUnreachable);
  }
  const std::size_t starts = StartsOf(helper) - early;
  // Pauses of 100 and 200 ms, then 300 ms: 2 starts in the first 300 ms, then one in each 300 ms.
  EXPECT_GE(starts, 10u);
  EXPECT_LE(starts, 12u);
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

// A mount that does not answer and one that never will each hold one helper, and no other mount's
// request waits behind them: were one queued there, its pass would end without its answer.
TEST_F(ProbeHelperTest, SlowAndDeadMountsHoldBackNoOtherMountsAnswer) {
  FreshFigures fresh(folder);
  Gate slow(folder, "slow");
  table.Write({slow.Target(), "/hang/x", fresh.Target()});
  ProbeLimits limits = SetClockLimits();
  limits.unreachableAfter = milliseconds(5000);
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED, limits);
  Prepare(drives);
  slow.Let(2000);
  Survey(drives);
  int staleAnswers = 0;
  for (int pass = 0; pass < 20; ++pass) {
    clock.Advance(milliseconds(100));
    fresh.Write();
    const auto records = Survey(drives);
    if (records.at(fresh.Target()) != fresh.Expected()) {
      ++staleAnswers;
      std::printf("[ info ] pass %d: %s\n", pass, records.at(fresh.Target()).c_str());
    }
    EXPECT_NE(records.at(slow.Target()), kUnreachable) << pass;
  }
  EXPECT_EQ(staleAnswers, 0) << "every pass shows the figures of that pass";
  slow.Let(3000);
  EXPECT_TRUE(WithinRealDeadline([&] { return Survey(drives).at(slow.Target()) == slow.Expected(); }));
  clock.Advance(limits.unreachableAfter);
  EXPECT_EQ(Survey(drives).at("/hang/x"), kUnreachable);
}

// A helper that says nothing (stopped as a whole) for longer than the silence limit is replaced;
// until then the mounts keep their figures: its silence is its own, not the mounts'.
TEST_F(ProbeHelperTest, AStoppedHelperIsReplacedAndNoKeptAnswerTurnsUnreachable) {
  FreshFigures fresh(folder);
  table.Write({"/a", fresh.Target()});
  ProbeLimits limits = SetClockLimits();
  limits.silenceLimit = milliseconds(1500);
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED, limits);
  Prepare(drives);
  Survey(drives);
  const pid_t stopped = drives.ProbeHelperPid();
  ASSERT_GT(stopped, 0);
  ASSERT_EQ(kill(stopped, SIGSTOP), 0);
  // The stopped helper holds each pass to its end; later passes leave it the mount it works on and
  // ask another helper for the rest, whose answer comes in time or is taken at the next pass.
  clock.BoundRealWaits(milliseconds(100));
  // Five passes 100 ms apart: 0.7 s of silence at most, within the limit.
  for (int pass = 0; pass < 5; ++pass) {
    clock.Advance(milliseconds(100));
    fresh.Write();
    const auto records = Survey(drives);
    EXPECT_EQ(records.at("/a"), Measured("/a")) << pass;
    EXPECT_NE(records.at(fresh.Target()), kUnreachable) << pass;
    EXPECT_EQ(drives.ProbeHelperPid(), stopped) << pass << ": not replaced before the silence limit";
  }
  // Silent past the limit: replaced, and the new helper's answers are waited for.
  clock.BoundRealWaits(kRealDeadline);
  clock.Advance(milliseconds(1000));
  fresh.Write();
  const auto records = Survey(drives);
  EXPECT_EQ(records.at("/a"), Measured("/a"));
  EXPECT_EQ(records.at(fresh.Target()), fresh.Expected());
  EXPECT_NE(drives.ProbeHelperPid(), stopped);
  EXPECT_TRUE(WithinRealDeadline([&] {
    Survey(drives);
    return !ProcessExists(stopped);
  })) << "killed and reaped";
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
  EXPECT_TRUE(WithinRealDeadline([&] {
    waitpid(helper, nullptr, WNOHANG);
    return !ProcessExists(helper);
  }));
}

// Helpers that break the protocol: a broken installation, said once as a measuring failure, every
// drive unreachable, and their restarts backed off rather than one a pass.
TEST_F(ProbeHelperTest, AHelperThatBreaksTheProtocolIsAMeasuringFailureAndItsRestartsBackOff) {
  const struct {
    const char* mode;
    const char* failure;
  } cases[] = {
      {"garbage", "sends messages that are not its answers"},
      {"short", "sends messages that are not its answers"},
      {"long", "sends messages that are not its answers"},
      {"silent", "does not answer"},
  };
  table.Write({"/a", "/bbb"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::filesystem::path helper = folder.Path() / (std::string("probe-") + c.mode);
    std::filesystem::copy_file(QUARVELIN_PROBE_BROKEN, helper);
    std::ofstream(helper.string() + ".mode") << c.mode;
    // No helper here answers, so a wait for one need not be long: an answer that comes later is
    // taken at the next pass.
    SetProbeClock brokenClock(milliseconds(100));
    LinuxDriveSystem drives(table.Path(), helper.string());
    drives.KeepProbeTimeWith(brokenClock);
    drives.KeepStuckHelperNotesIn(folder.Path().string());
    std::map<std::string, std::string> records;
    // A silent helper is told at its second silence (1.5 s each); the others at their first word.
    EXPECT_TRUE(WithinRealDeadline([&] {
      brokenClock.Advance(milliseconds(100));
      records = Survey(drives);
      return !drives.MeasuringFailure().empty();
    }));
    EXPECT_EQ(drives.MeasuringFailure(), "the probe helper " + helper.string() + " " + c.failure);
    // Passes 50 ms apart for 2 s: restarts doubling from 50 ms, not one a pass.
    const std::size_t early = StartsOf(helper);
    for (int pass = 0; pass < 40; ++pass) {
      brokenClock.Advance(milliseconds(50));
      records = Survey(drives);
      EXPECT_EQ(records.at("/a"), kUnreachable);
      EXPECT_FALSE(drives.MeasuringFailure().empty());
    }
    const std::size_t starts = StartsOf(helper) - early;
    std::printf("[ info ] %s: %zu starts in 40 passes after the failure was told\n", c.mode, starts);
    EXPECT_LE(starts, 8u);
  }
}

// Every call of a slow mount takes longer than the stall limit: the calls go on and its figures come.
TEST_F(ProbeHelperTest, AMountSlowerThanTheStallLimitIsMeasuredWhileTheOthersStayFresh) {
  FreshFigures fresh(folder);
  table.Write({fresh.Target(), "/slow300"});  // three calls of 300 ms against a 100 ms stall limit
  ProbeLimits limits = SetClockLimits();
  limits.stallLimit = milliseconds(100);
  limits.unreachableAfter = milliseconds(1500);
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED, limits);
  Prepare(drives);
  Survey(drives);
  // The clock stands still: however long the calls take here, the mount is not found silent.
  EXPECT_TRUE(WithinRealDeadline([&] {
    fresh.Write();
    const auto records = Survey(drives);
    EXPECT_EQ(records.at(fresh.Target()), fresh.Expected());
    EXPECT_NE(records.at("/slow300"), kUnreachable);
    return records.at("/slow300") == Measured("/slow300");
  }));
  EXPECT_EQ(drives.StuckMountCount(), 0u) << "no helper was given up";
}

// Helpers killed every other pass with a slow mount present: a figure shown is never older than
// two refresh periods (passes here), whatever the kills do to the answers.
TEST_F(ProbeHelperTest, HelpersKilledOftenShowNoOldFiguresAsCurrent) {
  FreshFigures fresh(folder);
  table.Write({fresh.Target(), "/slow150"});
  ProbeLimits limits = SetClockLimits();
  limits.stallLimit = milliseconds(100);
  limits.shortestPeriod = milliseconds(100);
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_SCRIPTED, limits);
  Prepare(drives);
  Survey(drives);
  std::vector<std::string> shown;  // what each pass should show: the fresh figures of passes back
  int kills = 0;
  int current = 0;
  for (int pass = 0; pass < 60; ++pass) {
    clock.Advance(milliseconds(100));
    if (pass % 2 == 0 && drives.ProbeHelperPid() > 0 && kill(drives.ProbeHelperPid(), SIGKILL) == 0) ++kills;
    fresh.Write();
    shown.push_back(fresh.Expected());
    const std::string record = Survey(drives).at(fresh.Target());
    if (record == fresh.Expected()) ++current;
    // Two periods back, and one more for a pass's own wait.
    const std::size_t oldest = shown.size() >= 4 ? shown.size() - 4 : 0;
    const bool recent =
        std::find(shown.begin() + static_cast<std::ptrdiff_t>(oldest), shown.end(), record) != shown.end();
    EXPECT_TRUE(recent || record == kUnreachable || record == kNotYetMeasured) << pass << ": " << record;
  }
  std::printf("[ info ] %d helpers killed; %d of 60 passes showed that pass's figures\n", kills, current);
  EXPECT_GT(kills, 10);
}

}  // namespace
}  // namespace quarvelin
