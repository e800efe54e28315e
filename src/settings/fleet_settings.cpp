/*
 * Reads the fleet settings out of the settings text and returns an edited copy when the URL
 * changes; a missing key and an empty value both read as an empty string.
 */
#include "settings/fleet_settings.h"

#include "settings/profile_text.h"

namespace quarvelin {

FleetSettings FleetSettingsIn(std::string_view text) {
  FleetSettings settings;
  settings.prometheusUrl = FindProfileValue(text, kFleetSection, kPrometheusUrlKey).value_or("");
  settings.tokenFile = FindProfileValue(text, kFleetSection, kTokenFileKey).value_or("");
  return settings;
}

std::string WithPrometheusUrl(std::string_view text, std::string_view url) {
  if (url.empty()) return WithoutProfileKey(text, kFleetSection, kPrometheusUrlKey);
  return WithProfileValue(text, kFleetSection, kPrometheusUrlKey, url);
}

}  // namespace quarvelin
