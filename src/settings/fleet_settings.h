#pragma once

#include <string>
#include <string_view>

// The settings file's [Fleet] section: which Prometheus server tells of the other machines, and
// the file that holds the secret it is asked with (never the secret itself).
namespace quarvelin {

inline constexpr std::string_view kFleetSection = "Fleet";
inline constexpr std::string_view kPrometheusUrlKey = "Prometheus URL";
inline constexpr std::string_view kTokenFileKey = "Token File";

struct FleetSettings {
  std::string prometheusUrl;  // empty: none set
  std::string tokenFile;      // empty: the server is asked without a secret
};

FleetSettings FleetSettingsIn(std::string_view text);

// The text with the server's URL set (an empty URL removes the key); every other byte stays.
std::string WithPrometheusUrl(std::string_view text, std::string_view url);

}  // namespace quarvelin
