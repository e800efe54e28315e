#pragma once

#include <string>
#include <string_view>

namespace quarvelin {

// The settings file's place in the user's configuration folder: $XDG_CONFIG_HOME when that is an
// absolute path, else $HOME/.config, with quarvelin/quarvelin.ini inside; empty when neither is.
inline std::string UserSettingsPath(std::string_view configHome, std::string_view home) {
  const auto withoutEndSlashes = [](std::string_view folder) {
    while (folder.ends_with('/')) folder.remove_suffix(1);
    return std::string(folder);
  };
  std::string folder;
  if (configHome.starts_with('/'))
    folder = withoutEndSlashes(configHome);
  else if (home.starts_with('/'))
    folder = withoutEndSlashes(home) + "/.config";
  else
    return {};
  return folder + "/quarvelin/quarvelin.ini";
}

}  // namespace quarvelin
