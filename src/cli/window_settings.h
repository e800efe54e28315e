#pragma once

#include <string>
#include <vector>

#include "cli/drive_selection.h"
#include "cli/drive_survey.h"
#include "platform/program_files.h"
#include "platform/settings_storage.h"
#include "settings/drive_preferences.h"
#include "settings/settings_file.h"

// What the terminal view takes from the window's settings file: which drives are hidden, and the
// warning level of each drive.
namespace quarvelin {

// The settings file the window would use for this user: the window program ("quarvelin") lies in the
// terminal view's own folder, so it is the window's file beside it where the window keeps it there,
// else the user's own (~/.config/quarvelin/quarvelin.ini).
std::string WindowSettingsPath(ProgramFiles& files, SettingsStorage& storage);

// Whether the path lies on a drive of the survey that did not answer: a file there is not opened,
// since any call on it could hang the command.
bool OnUnreachableDrive(const std::string& path, const DriveSurvey& survey, const std::vector<MountPlace>& mounts);

// The file's drive settings; the defaults when there is no usable file, or when it lies on a drive
// the survey found unreachable (reading it could hang for ever).
DriveSettings ReadWindowDriveSettings(const std::string& path, SettingsStorage& storage, const DriveSurvey& survey,
                                      const std::vector<MountPlace>& mounts);

// How the settings file knows a surveyed drive: by its file system's UUID, else its mount point.
DriveIdentity IdentityOf(const SurveyedDrive& drive);

// Leaves the hidden drives out and sums the fixed totals again over the others.
void LeaveOutHiddenDrives(DriveSurvey& survey, const DrivePreferences& drives);

// The levels --check applies to each row: from the drive's own warning level where it has one,
// else from the common one (see CheckLevelsFor).
std::vector<CheckLevels> DriveCheckLevels(const DriveSurvey& survey, const DriveSettings& settings);

}  // namespace quarvelin
