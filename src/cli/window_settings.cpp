/*
 * Finds the window program's settings file and applies its drive preferences to a survey. The path
 * comes from WindowSettingsPath and goes to ReadWindowDriveSettings, which falls back to defaults
 * when it cannot use the file. Hidden drives have to be left out before DriveCheckLevels runs,
 * because levels are matched to rows by index.
 */
#include "cli/window_settings.h"

#include <algorithm>

#include "settings/setting_declarations.h"

namespace quarvelin {
namespace {

constexpr std::string_view kWindowProgram = "quarvelin";

}  // namespace

bool OnUnreachableDrive(const std::string& path, const DriveSurvey& survey, const std::vector<MountPlace>& mounts) {
  const int mount = HoldingMount(NormalPath(path, "/"), mounts);
  if (mount < 0) return false;
  const std::string& target = mounts[static_cast<std::size_t>(mount)].target;
  return std::any_of(survey.rows.begin(), survey.rows.end(),
                     [&](const SurveyedDrive& row) { return row.unreachable && row.mountPoint == target; });
}

std::string WindowSettingsPath(ProgramFiles& files, SettingsStorage& storage) {
  const std::string executable = files.ExecutablePath();
  if (executable.empty()) return {};
  // The slash is kept: "/opt/bin/tool" gives "/opt/bin/", to which the window program's name is
  // added.
  const std::size_t slash = executable.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
  return storage.Locate(SettingsPathFor(folder + std::string(kWindowProgram)));
}

DriveSettings ReadWindowDriveSettings(const std::string& path, SettingsStorage& storage, const DriveSurvey& survey,
                                      const std::vector<MountPlace>& mounts) {
  // Reading from a dead network mount can block, so the survey is consulted before the file is
  // touched.
  if (path.empty() || OnUnreachableDrive(path, survey, mounts))
    return DriveSettings{settings::kWarningLevel.initial, {}};
  return ReadDriveSettings(path, storage);
}

DriveIdentity IdentityOf(const SurveyedDrive& drive) { return {drive.uuid, drive.mountPoint}; }

void LeaveOutHiddenDrives(DriveSurvey& survey, const DrivePreferences& drives) {
  if (!drives.AnyHidden()) return;
  std::erase_if(survey.rows, [&drives](const SurveyedDrive& row) { return drives.Hidden(IdentityOf(row)); });
  // The totals still count the erased rows until they are summed again.
  SumFixedTotals(survey);
}

std::vector<CheckLevels> DriveCheckLevels(const DriveSurvey& survey, const DriveSettings& settings) {
  std::vector<CheckLevels> levels;
  levels.reserve(survey.rows.size());
  for (const SurveyedDrive& row : survey.rows)
    levels.push_back(CheckLevelsFor(settings.drives.WarningLevel(IdentityOf(row), settings.commonLevel)));
  return levels;
}

}  // namespace quarvelin
