#pragma once

#include <string>
#include <string_view>

#include "base/user_settings_path.h"
#include "platform/settings_storage.h"
#include "settings/drive_preferences.h"
#include "settings/settings_target.h"

// The eight settings of the main window, kept in section "Options" of an INI file beside the executable
// or, where that cannot be, in the user's own configuration folder.
namespace quarvelin {

// The executable's path with its file name's extension replaced by ".ini" (appended when it has none).
std::string SettingsPathFor(const std::string& executablePath);

// Reads the file afresh and applies each value to the target; missing or unusable values give
// the target's current state (chained for "Smooth Movement" and "On Top"). A stored place where the
// window would not fit the screen, or would keep no part of its title bar on it, centres the window.
// Where the target's place is not known, the stored place is not applied.
void ReadSettings(const std::string& iniPath, SettingsTarget& target, SettingsStorage& storage);

// Writes the eight values in their fixed order, all in one replacement of the file; where the target's
// place is not known, "Top" and "Left" are left as the file holds them (or missing). Throws
// std::runtime_error "Unable to write to <iniPath>" when the file cannot be written; nothing is
// written then.
void WriteSettings(const std::string& iniPath, SettingsTarget& target, SettingsStorage& storage);
// The same, and the drives' own preferences in their sections (see WriteDrivePreferences), all in
// the same one replacement of the file.
void WriteSettings(const std::string& iniPath, SettingsTarget& target, SettingsStorage& storage,
                   const DrivePreferences& drives);

// The drives' own preferences as the file holds them; none when there is no usable file.
DrivePreferences ReadDrivePreferences(const std::string& iniPath, SettingsStorage& storage);

// What a view of the drives without the window takes from the file: the common warning level, as
// the window reads it, and the drives' own preferences.
struct DriveSettings {
  int commonLevel = 0;
  DrivePreferences drives;
};
DriveSettings ReadDriveSettings(const std::string& iniPath, SettingsStorage& storage);

}  // namespace quarvelin
