#include "platform/linux/program_files_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/linux/unique_fd.h"

namespace quarvelin {
namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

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

std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// A symbolic link is written through: the file it points to is replaced, the link stays.
std::string WriteTarget(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  const std::string target = RealPath(path);
  return target.empty() ? path : target;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new, empty file beside target, with a name no other file has; the umask sets its mode.
UniqueFd CreateTemporaryBeside(const std::string& target, std::string& temporaryPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = target + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    UniqueFd fd(::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd || errno != EEXIST) return fd;
  }
  return UniqueFd(-1);
}

// The replacement takes over the old file's owner (where allowed) and permission bits.
bool KeepOwnerAndMode(int fd, const struct stat& old) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Makes the rename itself survive a power cut. Some file systems cannot sync a folder; the
// rename has happened all the same.
void SyncFolder(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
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

bool LinuxProgramFiles::Replace(const std::string& path, std::string_view content) {
  const std::string temporaryPath = WriteReplacement(path, content);
  return !temporaryPath.empty() && CommitReplacement(temporaryPath, path);
}

std::string WriteReplacement(const std::string& path, std::string_view content) {
  const std::string target = WriteTarget(path);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return {};
  // A file the user may not write stays untouched, even where the folder would allow a rename.
  if (exists && (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) {
    return {};
  }
  std::string temporaryPath;
  UniqueFd fd = CreateTemporaryBeside(target, temporaryPath);
  if (!fd) return {};
  bool written = WriteAll(fd.get(), content) && (!exists || KeepOwnerAndMode(fd.get(), old)) && ::fsync(fd.get()) == 0;
  written = fd.Close() && written;
  if (!written) {
    ::unlink(temporaryPath.c_str());
    return {};
  }
  return temporaryPath;
}

bool CommitReplacement(const std::string& temporaryPath, const std::string& path) {
  const std::string target = WriteTarget(path);
  if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
    ::unlink(temporaryPath.c_str());
    return false;
  }
  SyncFolder(FolderOf(target));
  return true;
}

}  // namespace quarvelin
