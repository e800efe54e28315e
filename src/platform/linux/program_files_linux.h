#pragma once

#include <string>
#include <string_view>

#include "platform/program_files.h"
#include "platform/settings_storage.h"

namespace quarvelin {

// The program's own files on Linux: where the executable lies, and whole-file access for the
// settings file beside it.
class LinuxProgramFiles : public ProgramFiles, public SettingsStorage {
 public:
  // The real path of /proc/self/exe (for an executable replaced while running, the path it was
  // started from); empty when it cannot be found.
  std::string ExecutablePath() override;

  // Never blocks on a FIFO or device: only a regular file (after following links) is read.
  Loaded Load(const std::string& path) override;
  // Writes a temporary file in the same folder, flushes it to disk, gives it the old file's
  // permissions and owner, and renames it over the file (through a symbolic link, onto its target).
  // Refuses a file the caller may not write, as an in-place write would.
  bool Replace(const std::string& path, std::string_view content) override;
};

// The two halves of LinuxProgramFiles::Replace, separate so that an interruption between them can be
// tried out. WriteReplacement returns the path of the finished temporary file, or an empty string
// (nothing left behind) on failure; CommitReplacement renames it over the file or removes it.
std::string WriteReplacement(const std::string& path, std::string_view content);
bool CommitReplacement(const std::string& temporaryPath, const std::string& path);

}  // namespace quarvelin
