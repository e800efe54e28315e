#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/program_files.h"
#include "platform/settings_storage.h"

namespace quarvelin {

// The program's own files on Linux: where the executable lies, and whole-file access for the
// settings file.
class LinuxProgramFiles : public ProgramFiles, public SettingsStorage {
 public:
  // Folders of installed programs, shared by every user: the settings of a program there go to the
  // user's own folder, even for root, who could write beside it.
  static std::vector<std::string> InstalledProgramFolders();

  explicit LinuxProgramFiles(std::vector<std::string> installedProgramFolders = InstalledProgramFolders());

  // The real path of /proc/self/exe (for an executable replaced while running, the path it was
  // started from); empty when it cannot be found.
  std::string ExecutablePath() override;

  // The file beside the executable where it exists, or where its folder may be written and is no
  // installed programs' folder; else $XDG_CONFIG_HOME/quarvelin/quarvelin.ini ($HOME/.config when
  // that is not set or relative; the user database's home when $HOME is not set or relative).
  std::string Locate(const std::string& besideExecutable) override;
  // Never blocks on a FIFO or device: only a regular file (after following links) is read.
  Loaded Load(const std::string& path) override;
  // One replacement of the whole file (see ReplaceFileContent); refuses a file the caller may not write.
  bool Replace(const std::string& path, std::string_view content) override;
  bool LeftUnchanged() override { return !leftChanged_; }

 private:
  bool IsInstalledProgramFolder(const std::string& folder) const;

  std::vector<std::string> installedProgramFolders_;
  bool leftChanged_ = false;
};

}  // namespace quarvelin
