/*
 * Reads and writes the treemap flag, opening the settings file anew for each call.
 */
#include "settings/usage_view_settings.h"

#include "settings/profile_file.h"

namespace quarvelin {

bool ReadTreemapShown(const std::string& iniPath, SettingsStorage& storage) {
  const ProfileFile file(storage, iniPath);
  const std::optional<std::int32_t> shown = file.FindInteger(settings::kUsageSection, settings::kTreemapShown.key);
  // Only 0 and 1 count as stored choices; a 2 gives the initial state, just as a missing key does.
  return shown && (*shown == 0 || *shown == 1) ? *shown == 1 : settings::kTreemapShown.initial;
}

void WriteTreemapShown(const std::string& iniPath, SettingsStorage& storage, bool shown) {
  ProfileFile file(storage, iniPath);
  file.WriteInteger(settings::kUsageSection, settings::kTreemapShown.key, shown ? 1 : 0);
  file.Save();
}

}  // namespace quarvelin
