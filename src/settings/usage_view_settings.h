#pragma once

#include <string>
#include <string_view>

#include "platform/settings_storage.h"
#include "settings/setting_declarations.h"

// The "What fills" window's own choices, in a section of the settings file of their own, which
// versions without it ignore: "[What fills]" with "Treemap=1" (shown) or "Treemap=0".
namespace quarvelin {

namespace settings {
inline constexpr std::string_view kUsageSection = "What fills";
inline constexpr FlagSetting kTreemapShown{"Treemap", true};
}  // namespace settings

// Whether the treemap is shown; shown where the file, its section or the key is missing or unusable.
bool ReadTreemapShown(const std::string& iniPath, SettingsStorage& storage);
// Writes the choice at once, leaving the rest of the file as it was. Throws std::runtime_error
// "Unable to write to <iniPath>" when the file cannot be written.
void WriteTreemapShown(const std::string& iniPath, SettingsStorage& storage, bool shown);

}  // namespace quarvelin
