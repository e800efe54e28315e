#pragma once

#include <string>
#include <string_view>

namespace quarvelin {

// Whole-file access for the settings file, so the settings logic stays free of OS calls.
class SettingsStorage {
 public:
  enum class LoadOutcome {
    Loaded,      // content holds the whole file
    Missing,     // there is no file (nor, perhaps, its folder)
    Unreadable,  // something is there but cannot be read as a regular file
  };
  struct Loaded {
    LoadOutcome outcome = LoadOutcome::Missing;
    std::string content;
  };

  virtual ~SettingsStorage() = default;
  // The settings file to use, given the one beside the executable: that one where it exists or its
  // folder takes new files, else the user's own (see UserSettingsPath).
  virtual std::string Locate(const std::string& besideExecutable) = 0;
  virtual Loaded Load(const std::string& path) = 0;
  // Replaces the file's whole content so that, whatever happens meanwhile, the file is found either
  // as it was or with the new content; missing folders on the way are made. False when the file
  // cannot be written; nothing has changed then (but see LeftUnchanged).
  virtual bool Replace(const std::string& path, std::string_view content) = 0;
  // After a Replace that failed: whether the file is as it was. A file that can only be rewritten
  // in place may be left changed by a failure half-way (a failing disk).
  virtual bool LeftUnchanged() { return true; }
};

}  // namespace quarvelin
