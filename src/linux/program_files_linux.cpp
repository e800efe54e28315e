#include "linux/program_files_linux.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "base/unique_fd.h"
#include "base/user_settings_path.h"
#include "linux/file_calls.h"
#include "linux/file_replacement.h"

namespace quarvelin {
namespace {

bool ReadAll(int fd, std::string& content) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

// The user's home folder: $HOME where it is an absolute path (a relative one would depend on the
// folder the program was started in), else the one the user database names.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return found->pw_dir != nullptr ? found->pw_dir : "";
}

}  // namespace

std::string LinuxProgramFiles::ExecutablePath() {
  std::string path = RealPath("/proc/self/exe");
  if (!path.empty()) return path;
  // An executable replaced while running (a rebuild, an upgrade) no longer resolves; the kernel still
  // names the place it was started from, marked " (deleted)".
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
  path.assign(buffer, static_cast<std::size_t>(length));
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

SettingsStorage::Loaded LinuxProgramFiles::Load(const std::string& path) {
  Loaded file;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    file.outcome = (errno == ENOENT || errno == ENOTDIR) ? LoadOutcome::Missing : LoadOutcome::Unreadable;
    return file;
  }
  file.outcome = LoadOutcome::Unreadable;
  if (!S_ISREG(status.st_mode)) return file;
  // O_NONBLOCK: should the path turn into a FIFO meanwhile, opening it must not wait for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return file;
  file.content.reserve(static_cast<std::size_t>(status.st_size));
  if (!ReadAll(fd.get(), file.content)) {
    file.content.clear();
    return file;
  }
  file.outcome = LoadOutcome::Loaded;
  return file;
}

std::vector<std::string> LinuxProgramFiles::InstalledProgramFolders() {
  return {QUARVELIN_INSTALL_BINDIR, "/usr/bin", "/usr/local/bin", "/bin"};
}

LinuxProgramFiles::LinuxProgramFiles(std::vector<std::string> installedProgramFolders)
    : installedProgramFolders_(std::move(installedProgramFolders)) {}

bool LinuxProgramFiles::IsInstalledProgramFolder(const std::string& folder) const {
  const std::string realFolder = RealPath(folder);
  for (const std::string& installed : installedProgramFolders_)
    if (folder == installed || (!realFolder.empty() && realFolder == RealPath(installed))) return true;
  return false;
}

std::string LinuxProgramFiles::Locate(const std::string& besideExecutable) {
  struct stat status {};
  const std::string folder = FolderOf(besideExecutable);
  if (::lstat(besideExecutable.c_str(), &status) == 0 ||
      (!IsInstalledProgramFolder(folder) && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)) {
    return besideExecutable;
  }
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const std::string userPath = UserSettingsPath(configHome != nullptr ? configHome : "", HomeFolder());
  return userPath.empty() ? besideExecutable : userPath;
}

bool LinuxProgramFiles::Replace(const std::string& path, std::string_view content) {
  ReplaceOptions options;
  options.leftChanged = &leftChanged_;
  return ReplaceFileContent(path, content, options);
}

}  // namespace quarvelin
