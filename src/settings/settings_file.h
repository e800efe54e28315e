#pragma once

#include <string>

#include "platform/settings_storage.h"
#include "settings/settings_target.h"

// The eight settings of the main window, kept in section "Options" of an INI file beside the executable.
namespace quarvelin {

// The executable's path with its file name's extension replaced by ".ini" (appended when it has none).
std::string SettingsPathFor(const std::string& executablePath);

// Reads the file afresh and applies each value to the target; missing or unusable values give
// the target's current state (chained for "Smooth Movement" and "On Top").
void ReadSettings(const std::string& iniPath, SettingsTarget& target, SettingsStorage& storage);

// Writes the eight values in their fixed order, each as one write of the file. Throws
// std::runtime_error "Unable to write to <iniPath>" at the first write that fails; the keys
// written before it stay written.
void WriteSettings(const std::string& iniPath, SettingsTarget& target, SettingsStorage& storage);

}  // namespace quarvelin
