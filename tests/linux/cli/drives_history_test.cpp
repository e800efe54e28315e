// quarvelin-drives and the drive history: --record stores a sample of every drive and prints
// nothing; --json and --output=fullin give the forecast from the history; a history that cannot be
// kept is said on one line (--record) or in the JSON ("history").
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "../drives/real_mounts.h"
#include "drives/drive.h"
#include "drives/drive_history_key.h"
#include "drives_run.h"
#include "linux/linux_drive_system.h"
#include "linux/sqlite_drive_history.h"

namespace quarvelin {
namespace {

using testing::Drives;
using testing::Lines;
using testing::TempFolder;

// XDG_STATE_HOME pointing into a fresh folder for the test's programs.
class HistoryEnvironment {
 public:
  HistoryEnvironment() {
    if (const char* saved = std::getenv("XDG_STATE_HOME")) saved_ = saved;
    setenv("XDG_STATE_HOME", folder_.Path().c_str(), 1);
  }
  ~HistoryEnvironment() {
    if (saved_) {
      setenv("XDG_STATE_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_STATE_HOME");
    }
  }
  HistoryEnvironment(const HistoryEnvironment&) = delete;
  HistoryEnvironment& operator=(const HistoryEnvironment&) = delete;

  std::string Folder() const { return folder_.Path().string() + "/quarvelin"; }
  const TempFolder& Base() const { return folder_; }

 private:
  TempFolder folder_;
  std::optional<std::string> saved_;
};

// The root drive's key in the history, from the window's own survey of this machine.
std::string RootKey() {
  ProbeLimits oneSurvey;
  oneSurvey.firstPassWait = std::chrono::milliseconds(3000);
  LinuxDriveSystem system("/proc/self/mountinfo", QUARVELIN_PROBE_HELPER, oneSurvey);
  std::vector<Drive> drives;
  CollectDrives(system, drives, false, false);
  for (const Drive& drive : drives)
    if (drive.mountPoint == "/") return DriveHistoryKey(drive);
  return {};
}

// The root drive as --json lists it.
nlohmann::json RootDrive(const nlohmann::json& document) {
  for (const auto& drive : document["drives"])
    if (drive["mountPoint"] == "/") return drive;
  return {};
}

TEST(DrivesHistory, RecordStoresASampleOfEveryDriveAndPrintsNothing) {
  HistoryEnvironment environment;
  const auto listed = Drives({"--json"});
  ASSERT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_FALSE(std::filesystem::exists(environment.Folder() + "/history.sqlite3")) << "reading makes no history";
  const nlohmann::json root = RootDrive(nlohmann::json::parse(listed.out));
  ASSERT_FALSE(root.is_null());
  EXPECT_TRUE(root["fullInSeconds"].is_null());
  EXPECT_TRUE(root["fillBytesPerDay"].is_null());

  const auto recorded = Drives({"--record"});
  EXPECT_EQ(recorded.exitStatus, 0);
  EXPECT_EQ(recorded.out, "");
  EXPECT_EQ(recorded.err, "");
  SqliteDriveHistory history(environment.Folder());
  const auto samples = history.Samples(RootKey(), 0);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].total, root["totalBytes"].get<std::uint64_t>());
  struct stat status {};
  ASSERT_EQ(stat(environment.Folder().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(DrivesHistory, JsonAndTheFullInColumnGiveTheForecastOfTheHistory) {
  HistoryEnvironment environment;
  const nlohmann::json root = RootDrive(nlohmann::json::parse(Drives({"--json"}).out));
  ASSERT_FALSE(root.is_null());
  const auto available = root["availableBytes"].get<std::uint64_t>();
  const auto total = root["totalBytes"].get<std::uint64_t>();
  // Six hours in which the root drive lost a tenth of its available space every hour: the rest
  // goes in about nine hours more at that rate.
  const std::uint64_t perHour = available / 10;
  std::int64_t now = SqliteDriveHistory::SystemNow() - 6 * 3600;
  {
    SqliteDriveHistory history(environment.Folder(), [&now] { return now; });
    const std::string key = RootKey();
    for (int minute = 0; minute <= 6 * 60; minute += 5, now += 300) {
      const DriveSpace drive{key, total, available + perHour * static_cast<std::uint64_t>(6 * 60 - minute) / 60};
      history.Record({&drive, 1});
    }
  }
  const auto listed = Drives({"--json"});
  ASSERT_EQ(listed.exitStatus, 0) << listed.err;
  const nlohmann::json forecast = RootDrive(nlohmann::json::parse(listed.out));
  ASSERT_TRUE(forecast["fullInSeconds"].is_number()) << forecast.dump();
  EXPECT_NEAR(forecast["fullInSeconds"].get<double>(), 10 * 3600, 3600);
  EXPECT_NEAR(forecast["fillBytesPerDay"].get<double>(), 24.0 * static_cast<double>(perHour),
              2.4 * static_cast<double>(perHour));
  EXPECT_FALSE(nlohmann::json::parse(listed.out).contains("history"));

  const auto table = Drives({"--output=target,fullin"});
  ASSERT_EQ(table.exitStatus, 0) << table.err;
  const auto lines = Lines(table.out);
  EXPECT_EQ(lines.at(0).substr(lines.at(0).size() - 7), "Full in");
  bool rootShown = false;
  for (const std::string& line : lines) {
    if (line.starts_with("/ ")) rootShown = line.ends_with(" hours") || line.ends_with(" minutes");
  }
  EXPECT_TRUE(rootShown) << table.out;
}

TEST(DrivesHistory, AHistoryThatCannotBeKeptIsSaid) {
  HistoryEnvironment environment;
  TempFolder elsewhere;
  std::filesystem::create_directory_symlink(elsewhere.Path(), environment.Folder());
  const auto recorded = Drives({"--record"});
  EXPECT_EQ(recorded.exitStatus, 3);
  EXPECT_EQ(recorded.out, "");
  ASSERT_EQ(Lines(recorded.err).size(), 1u) << recorded.err;
  EXPECT_TRUE(recorded.err.starts_with("quarvelin-drives: the drive history is unavailable: ")) << recorded.err;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));

  // Reading an existing history through the link is refused the same way.
  std::ofstream(elsewhere.Path() / "history.sqlite3") << "";
  const auto listed = Drives({"--json"});
  ASSERT_EQ(listed.exitStatus, 0) << listed.err;
  const auto document = nlohmann::json::parse(listed.out);
  EXPECT_TRUE(document.value("history", "").starts_with("unavailable: ")) << listed.out;
}

#ifdef QUARVELIN_FUSE_HANG_HELPER
// A history on a drive that does not answer (a dead network home) is never opened: --record and
// --json end at once and say why.
TEST(DrivesHistory, AHistoryOnADeadDriveIsNotOpened) {
  if (!testing::CanMountFuse()) GTEST_SKIP() << "mounting FUSE needs root and /dev/fuse";
  TempFolder folder;
  testing::FuseMount hang(folder, "state", QUARVELIN_FUSE_HANG_HELPER);
  if (!hang.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  const std::string state = "XDG_STATE_HOME=" + hang.Target();
  const auto recorded = Drives({"--record"}, {state});
  ASSERT_FALSE(recorded.killed) << "quarvelin-drives did not end";
  EXPECT_EQ(recorded.exitStatus, 3) << recorded.err;
  EXPECT_NE(recorded.err.find("the drive history is unavailable: the drive holding " + hang.Target()),
            std::string::npos)
      << recorded.err;
  const auto listed = Drives({"--json"}, {state});
  ASSERT_FALSE(listed.killed) << "quarvelin-drives did not end";
  ASSERT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_EQ(nlohmann::json::parse(listed.out).value("history", ""),
            "unavailable: the drive holding it does not answer");
}
#endif

}  // namespace
}  // namespace quarvelin
