#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/settings_storage.h"

namespace quarvelin {

// Files held in memory. A path can be made unreadable, and writes can be made to fail from the
// n-th one on, as a full disk or a lost folder would. The file beside the executable is used unless
// its folder is marked as one the user may not write and the file is not there.
class MemorySettingsStorage : public SettingsStorage {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, bool> unreadable;
  int writesBeforeFailure = -1;  // -1: every write succeeds
  bool besideFolderWritable = true;
  std::string userPath = "/home/user/.config/quarvelin/quarvelin.ini";
  int loads = 0;
  int replaces = 0;

  std::string Locate(const std::string& besideExecutable) override {
    return besideFolderWritable || files.contains(besideExecutable) ? besideExecutable : userPath;
  }

  Loaded Load(const std::string& path) override {
    ++loads;
    if (unreadable[path]) return {LoadOutcome::Unreadable, {}};
    const auto file = files.find(path);
    if (file == files.end()) return {LoadOutcome::Missing, {}};
    return {LoadOutcome::Loaded, file->second};
  }

  bool Replace(const std::string& path, std::string_view content) override {
    if (writesBeforeFailure == 0) return false;
    if (writesBeforeFailure > 0) --writesBeforeFailure;
    ++replaces;
    files[path] = std::string(content);
    return true;
  }
};

}  // namespace quarvelin
