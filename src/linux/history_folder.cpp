/*
 * Chooses the folder for the drive history and checks folders and files before use. The checks
 * answer with a text: empty when all is well, else the reason. DefaultHistoryFolder may give an
 * empty path, which PreparePrivateFolder turns into such a reason.
 */
#include "linux/history_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/unique_fd.h"

namespace quarvelin {
namespace {

std::string HomeFolder() {
  // A relative HOME counts as unset, and the password database is asked instead.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  // The entry's strings lie in buffer, so the path is copied out before buffer goes.
  return found->pw_dir;
}

// Reads errno, so call it before another system call can change it.
std::string Failed(const char* what, const std::string& path) {
  return std::string("cannot ") + what + " '" + path + "': " + std::strerror(errno);
}

// Makes every missing folder on the way to path, each of mode 0700.
std::string MakeFolders(const std::string& path) {
  // Starting at 1 skips the root's slash: "/a/b" makes "/a", then, with no slash left, the whole
  // path.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Failed("create the folder", part);
    if (slash == std::string::npos) return {};
  }
}

}  // namespace

std::string DefaultHistoryFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    return std::string(state) + "/quarvelin";
  }
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/state/quarvelin";
}

std::string PreparePrivateFolder(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return "no folder for the history is known (HOME is not set)";
  if (std::string made = MakeFolders(folder); !made.empty()) return made;
  // O_NOFOLLOW covers only the last part of the path; fstat then judges the very folder opened.
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return Failed("open the folder", folder);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return Failed("read the folder", folder);
  // An existing folder is refused, not repaired: mode 0750 leaves 050 under the mask.
  if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
    return "the folder '" + folder + "' is not this user's alone (it must be owned by the user, mode 0700)";
  }
  return {};
}

std::string CheckOwnFile(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? std::string() : Failed("read", path);
  if (S_ISLNK(status.st_mode)) return "'" + path + "' is not a plain file (a symbolic link is not followed)";
  if (S_ISDIR(status.st_mode)) return "'" + path + "' is a folder, not a plain file";
  if (!S_ISREG(status.st_mode)) return "'" + path + "' is not a plain file";
  // Others may read: 0644 passes, while 0664 leaves 020 and is refused.
  if (status.st_uid != ::geteuid() || (status.st_mode & 022) != 0 || status.st_nlink != 1) {
    return "'" + path + "' is not this user's own file";
  }
  return {};
}

}  // namespace quarvelin
