#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/settings_storage.h"

namespace quarvelin {

// Files held in memory. A path can be made unreadable, and writes can be made to fail from the
// n-th one on, as a full disk or a lost folder would.
class MemorySettingsStorage : public SettingsStorage {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, bool> unreadable;
  int writesBeforeFailure = -1;  // -1: every write succeeds
  int loads = 0;
  int replaces = 0;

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
