#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/drive_preferences.h"
#include "settings/profile_file.h"

// The drives' own sections of the settings file: "[Drive UUID=<uuid>]" or "[Drive <mount point>]",
// each with "Warning Level" and "Hidden". A UUID section's name matches without regard to case, a
// mount point's exactly (paths are case-sensitive).
namespace quarvelin {

// The section of a drive's key; nothing for a key no section header can hold (a line break, a "]",
// blanks at its end, or a UUID of other characters than letters, digits and "-_.:").
std::optional<std::string> DriveSectionName(std::string_view key);
// The drive key a section stands for; nothing for any other section.
std::optional<std::string> DriveKeyOfSection(std::string_view sectionName);

// Every drive section's preferences. A level out of range, a flag that is no integer or a section
// whose name holds no drive is ignored for that drive; the first of two sections of one drive counts.
DrivePreferences DrivePreferencesIn(const ProfileFile& file);

// Writes each drive's preferences that differ from what the file reads for it: a level or a hidden
// flag set is written, one cleared is removed. Everything the file holds that reads the same, or that
// belongs to a drive without preferences, is left byte for byte as it was.
void WriteDrivePreferences(ProfileFile& file, const DrivePreferences& drives);

}  // namespace quarvelin
