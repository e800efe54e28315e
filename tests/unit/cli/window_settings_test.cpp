// The terminal view and the window's settings file: where it lies, hidden drives, each drive's levels.
#include "cli/window_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/monitoring_forms.h"
#include "memory_settings_storage.h"
#include "scripted_drive_system.h"

namespace quarvelin {
namespace {

using testing::ScriptedDrive;
using testing::ScriptedDriveSystem;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
const std::string kIni = "/opt/q/bin/quarvelin.ini";

// Gives a fixed path as the running program's own; an empty one stands for a path that could not
// be found out.
class ProgramAt : public ProgramFiles {
 public:
  explicit ProgramAt(std::string path) : path_(std::move(path)) {}
  std::string ExecutablePath() override { return path_; }

 private:
  std::string path_;
};

ScriptedDrive At(ScriptedDrive drive, std::string rootFolder) {
  drive.rootFolder = std::move(rootFolder);
  return drive;
}

// C: / 50 % used, D: /boot 96 %, E: /srv 92 %, F: /home unreachable; C: has a UUID.
DriveSurvey Survey() {
  ScriptedDriveSystem machine;
  // C: is the one drive given a UUID, which decides by which section name its settings are found.
  machine.origins['C'].uuid = "0B1C-9F2E";
  machine.Add(At({'C', kDriveFixed, kEntryFound, 100 * kMiB, 50 * kMiB, "", "ext4"}, "/"));
  machine.Add(At({'D', kDriveFixed, kEntryFound, 100 * kMiB, 4 * kMiB, "", "ext4"}, "/boot"));
  machine.Add(At({'E', kDriveFixed, kEntryFound, 100 * kMiB, 8 * kMiB, "", "xfs"}, "/srv"));
  machine.Add(At({'F', kDriveRemote, kDeviceGone, 0, 0, "", "nfs4"}, "/home"));
  return SurveyDrives(machine, false);
}

// Tells on which drive a settings file lies. A path under /home is also under /, so the deeper
// mount has to win.
const std::vector<MountPlace> kMounts{{"/", 1}, {"/boot", 2}, {"/srv", 3}, {"/home", 4}};

std::vector<std::string> MountPoints(const DriveSurvey& survey) {
  std::vector<std::string> points;
  for (const auto& row : survey.rows) points.push_back(row.mountPoint);
  return points;
}

TEST(WindowSettingsPath, IsTheWindowProgramsFileInTheSameFolderOrTheUsersOwn) {
  MemorySettingsStorage storage;
  ProgramAt drives("/opt/q/bin/quarvelin-drives");
  EXPECT_EQ(WindowSettingsPath(drives, storage), kIni);
  storage.besideFolderWritable = false;  // an installed program: the user's own file
  EXPECT_EQ(WindowSettingsPath(drives, storage), storage.userPath);
  // The file's presence is what counts: it is empty and the folder is still not writable.
  storage.files[kIni] = "";  // a file beside the programs is used wherever it lies
  EXPECT_EQ(WindowSettingsPath(drives, storage), kIni);
  // Without the program's folder the result is empty rather than the user's own file; reading
  // settings from an empty path then gives the defaults.
  ProgramAt unknown("");
  EXPECT_EQ(WindowSettingsPath(unknown, storage), "");
}

TEST(WindowDriveSettings, HiddenDrivesLeaveTheListAndTheTotals) {
  MemorySettingsStorage storage;
  // The section for /nowhere matches no drive of the survey and must have no effect.
  storage.files[kIni] = "[Options]\nWarning Level=80\n[Drive /srv]\nHidden=1\n[Drive /nowhere]\nHidden=1\n";
  DriveSurvey survey = Survey();
  const DriveSettings settings = ReadWindowDriveSettings(kIni, storage, survey, kMounts);
  EXPECT_EQ(settings.commonLevel, 80);
  // Taken beforehand because LeaveOutHiddenDrives changes the survey in place, totals included.
  // /srv holds 100 MiB, which is 100 * 1024 KB.
  const std::int64_t totalBefore = survey.fixedTotals.totalKB;
  LeaveOutHiddenDrives(survey, settings.drives);
  EXPECT_EQ(MountPoints(survey), (std::vector<std::string>{"/", "/boot", "/home"}));
  EXPECT_EQ(survey.fixedTotals.totalKB, totalBefore - 100 * 1024);
}

TEST(WindowDriveSettings, CheckUsesEachDrivesOwnLevelElseTheCommonOne) {
  MemorySettingsStorage storage;
  storage.files[kIni] = "[Drive /boot]\nWarning Level=97\n[Drive /srv]\nWarning Level=bad\n";
  const DriveSurvey survey = Survey();
  const DriveSettings settings = ReadWindowDriveSettings(kIni, storage, survey, kMounts);
  const std::vector<CheckLevels> levels = DriveCheckLevels(survey, settings);
  ASSERT_EQ(levels.size(), 4u);
  // Half of the 3 points left above 97 is 1.5, so critical is 98.5, rounded up to 99.
  EXPECT_EQ(levels[1].warning, 97);  // /boot: its own, critical halfway to 100 rounded up
  EXPECT_EQ(levels[1].critical, 99);
  EXPECT_EQ(levels[2].warning, 90);  // /srv: a bad level counts as none; no [Options]: 90 and 95
  EXPECT_EQ(levels[2].critical, 95);
  DriveSurvey reachable = survey;
  // Drops the unreachable /home, the last row, so that used space alone decides the status. The
  // levels are worked out again because they go by position, one for each row.
  reachable.rows.pop_back();
  const CheckReport report = CheckDrives(reachable, DriveCheckLevels(reachable, settings));
  EXPECT_EQ(report.status, CheckStatus::kWarning) << report.text;  // /boot at 96 % is fine at 97
  // /srv at 92 % lies between its levels of 90 and 95, so it gives a warning and not a critical
  // status.
  EXPECT_TRUE(report.text.starts_with("DRIVES WARNING - E: /srv 92% used |")) << report.text;
}

TEST(WindowDriveSettings, ADriveWithAUuidIsKnownByItAloneAndOthersByTheirMountPoint) {
  MemorySettingsStorage storage;
  // The UUID is in small letters here and in capitals on the machine, and must still match. The
  // section for / would hide C: and set 20, but is passed over because the drive has a UUID.
  storage.files[kIni] = "[Drive /]\nHidden=1\nWarning Level=20\n[Drive UUID=0b1c-9f2e]\nWarning Level=60\n";
  DriveSurvey survey = Survey();
  const DriveSettings settings = ReadWindowDriveSettings(kIni, storage, survey, kMounts);
  EXPECT_EQ(DriveCheckLevels(survey, settings).front().warning, 60);
  LeaveOutHiddenDrives(survey, settings.drives);
  EXPECT_EQ(MountPoints(survey), (std::vector<std::string>{"/", "/boot", "/srv", "/home"}));
}

TEST(WindowDriveSettings, AFileOnAnUnreachableDriveIsNotReadAtAll) {
  MemorySettingsStorage storage;
  const std::string onHome = "/home/user/.config/quarvelin/quarvelin.ini";
  storage.files[onHome] = "[Options]\nWarning Level=50\n[Drive /srv]\nHidden=1\n";
  const DriveSettings settings = ReadWindowDriveSettings(onHome, storage, Survey(), kMounts);
  // Counts loads because the result alone would not show an attempt: reading from a network drive
  // whose server is gone can block the program.
  EXPECT_EQ(storage.loads, 0);
  EXPECT_EQ(settings.commonLevel, 90);
  EXPECT_FALSE(settings.drives.AnyHidden());
  // The same text in a file on the reachable / is used, so it was the place of the file, not its
  // contents, that kept it from being read.
  storage.files[kIni] = storage.files[onHome];
  EXPECT_EQ(ReadWindowDriveSettings(kIni, storage, Survey(), kMounts).commonLevel, 50);
  EXPECT_EQ(ReadWindowDriveSettings("", storage, Survey(), kMounts).commonLevel, 90);
}

}  // namespace
}  // namespace quarvelin
