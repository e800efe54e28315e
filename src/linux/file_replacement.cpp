#include "linux/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/unique_fd.h"
#include "linux/file_calls.h"

namespace quarvelin {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr int kNameAttempts = 100;

// The kernel's limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

// A symbolic link is written through: the file it points to is replaced (or created, where the
// link dangles), the link stays. Empty for a chain of links that never ends.
std::string WriteTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
    const std::string target = RealPath(current);
    if (!target.empty()) return target;
    // A dangling link: follow its text by hand to the name the new file is to have.
    std::string text(4096, '\0');
    const ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return {};
    text.resize(static_cast<std::size_t>(length));
    current = text.starts_with('/') ? text : FolderOf(current) + "/" + text;
  }
  return {};
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }  // npos + 1 == 0

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Makes each missing folder on the way to folder, for the user alone, as the XDG rules ask.
bool MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string prefix = folder.substr(0, slash);
    if (!IsFolder(prefix) && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return IsFolder(folder);
  }
}

bool ProcessHasEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A temporary file of ours that a replacement stopped on its way left behind: a regular file of this
// user, named as ours, made by a process that has ended (or by this one, which replaces one file at a time).
bool IsStaleTemporary(int folderFd, const char* name, std::string_view fileName) {
  const std::optional<pid_t> maker = TemporaryNameMaker(name, fileName);
  if (!maker || !(*maker == ::getpid() || ProcessHasEnded(*maker))) return false;
  struct stat status {};
  return ::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
         status.st_uid == ::geteuid();
}

void RemoveStaleTemporaries(int folderFd, std::string_view fileName) {
  const int listingFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listingFd < 0) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(listingFd), &::closedir);
  if (!listing) {
    ::close(listingFd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (IsStaleTemporary(folderFd, entry->d_name, fileName)) stale.emplace_back(entry->d_name);
  }
  for (const std::string& name : stale) ::unlinkat(folderFd, name.c_str(), 0);
}

std::string NextTemporaryName(std::string_view fileName) {
  static std::atomic<unsigned> counter{0};
  return TemporaryName(fileName, ::getpid(), counter++);
}

// The replacement takes over the old file's owner (where allowed) and permission bits.
bool KeepOwnerAndMode(int fd, const struct stat& old) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Errors by which a file system says it has no unnamed temporary files.
bool LacksUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Errors by which a folder refuses a new file while a file in it may still be writable.
bool RefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The new content on its way into the file's place. A temporary name it made and did not rename
// over the file is removed when it ends.
class Replacement {
 public:
  Replacement(int folderFd, std::string fileName, const ReplaceOptions& options)
      : folderFd_(folderFd), fileName_(std::move(fileName)), options_(options) {}
  ~Replacement() {
    if (named_) ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
  }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Opens the temporary file; on failure, the errno of the refusal.
  int Open() {
    if (options_.unnamedTemporary) {
      fd_ = UniqueFd(::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
      if (fd_ || !LacksUnnamedFiles(errno)) return fd_ ? 0 : errno;
    }
    for (int attempt = 0; attempt < kNameAttempts && !fd_; ++attempt) {
      temporaryName_ = NextTemporaryName(fileName_);
      fd_ = UniqueFd(
          ::openat(folderFd_, temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
      if (!fd_ && errno != EEXIST) return errno;
    }
    named_ = static_cast<bool>(fd_);
    return fd_ ? 0 : EEXIST;
  }

  // The old file's owner and mode come first, so that the content is never readable by more users.
  bool Fill(std::string_view content, const struct stat* old) {
    const bool filled = (old == nullptr || KeepOwnerAndMode(fd_.get(), *old)) && WriteAll(fd_.get(), content) &&
                        ::fsync(fd_.get()) == 0;
    return filled && Announce(ReplaceStep::kWritten);
  }

  // Gives an unnamed file its temporary name; a named one has it already.
  bool Name() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < kNameAttempts && !named_; ++attempt) {
      temporaryName_ = NextTemporaryName(fileName_);
      named_ = ::linkat(AT_FDCWD, self.c_str(), folderFd_, temporaryName_.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
               (errno == ENOENT &&  // without /proc, by the descriptor itself
                ::linkat(fd_.get(), "", folderFd_, temporaryName_.c_str(), AT_EMPTY_PATH) == 0);
      if (!named_ && errno != EEXIST) return false;
    }
    return named_ && Announce(ReplaceStep::kLinked);
  }

  // Makes the rename itself survive a power cut. Some file systems cannot sync a folder; the rename
  // has happened all the same.
  bool Commit() {
    if (!fd_.Close() || ::renameat(folderFd_, temporaryName_.c_str(), folderFd_, fileName_.c_str()) != 0) return false;
    named_ = false;
    ::fsync(folderFd_);
    return Announce(ReplaceStep::kRenamed);
  }

 private:
  bool Announce(ReplaceStep step) {
    if (options_.stepDone) options_.stepDone(step);
    return true;
  }

  int folderFd_;
  std::string fileName_;
  const ReplaceOptions& options_;
  UniqueFd fd_;
  std::string temporaryName_;
  bool named_ = false;  // temporaryName_ names our file in the folder
};

enum class InPlace { kWritten, kRefused, kLeftChanged };

// The only way into a folder that takes no new file: the file's room is reserved first, so the
// write cannot run out of space half-way; the new content, padded with blanks (which the INI
// rules trim) to the old length, goes over the old one before the file is cut to its new length.
InPlace RewriteInPlace(const std::string& target, std::string_view content, const ReplaceOptions& options) {
  UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return InPlace::kRefused;
  std::string padded(content);
  if (padded.size() < static_cast<std::size_t>(status.st_size))
    padded.resize(static_cast<std::size_t>(status.st_size), ' ');
  if (!padded.empty() && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(padded.size())) != 0)
    return InPlace::kRefused;  // no room, or no way to reserve it: nothing written
  if (options.stepDone) options.stepDone(ReplaceStep::kReserved);
  if (!WriteAllAt(fd.get(), padded)) return InPlace::kLeftChanged;
  if (options.stepDone) options.stepDone(ReplaceStep::kWrittenInPlace);
  const bool cut =
      ::ftruncate(fd.get(), static_cast<off_t>(content.size())) == 0 && ::fsync(fd.get()) == 0 && fd.Close();
  return cut ? InPlace::kWritten : InPlace::kLeftChanged;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view content, const ReplaceOptions& options) {
  if (options.leftChanged) *options.leftChanged = false;
  const std::string target = WriteTarget(path);
  if (target.empty()) return false;
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT && errno != ENOTDIR) return false;
  // A file the user may not write stays untouched, even where the folder would allow a rename.
  if (exists && (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) {
    return false;
  }
  const std::string folder = FolderOf(target);
  // A link's target is created only in a folder that is there; no folders are made for it.
  if (!exists && target != path && !IsFolder(folder)) return false;
  if (!exists && !MakeFolders(folder)) return false;
  const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd) return false;
  const std::string fileName = NameOf(target);
  RemoveStaleTemporaries(folderFd.get(), fileName);

  Replacement replacement(folderFd.get(), fileName, options);
  if (const int refusal = replacement.Open(); refusal != 0) {
    if (!exists || !RefusesNewFiles(refusal)) return false;
    const InPlace rewritten = RewriteInPlace(target, content, options);
    if (options.leftChanged) *options.leftChanged = rewritten == InPlace::kLeftChanged;
    return rewritten == InPlace::kWritten;
  }
  return replacement.Fill(content, exists ? &old : nullptr) && replacement.Name() && replacement.Commit();
}

std::string TemporaryName(std::string_view fileName, pid_t pid, unsigned number) {
  std::string name(fileName);
  name.append(".").append(std::to_string(pid)).append(".").append(std::to_string(number)).append(kTemporarySuffix);
  return name;
}

std::optional<pid_t> TemporaryNameMaker(std::string_view name, std::string_view fileName) {
  if (name.size() <= fileName.size() + kTemporarySuffix.size() || !name.starts_with(fileName) ||
      !name.ends_with(kTemporarySuffix)) {
    return std::nullopt;
  }
  name = name.substr(fileName.size(), name.size() - fileName.size() - kTemporarySuffix.size());  // ".<pid>.<n>"
  const std::size_t dot = name.find('.', 1);
  if (!name.starts_with('.') || dot == std::string_view::npos) return std::nullopt;
  const auto AllDigits = [](std::string_view digits) {
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const std::string_view pidDigits = name.substr(1, dot - 1);
  if (!AllDigits(pidDigits) || !AllDigits(name.substr(dot + 1))) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(pidDigits.data(), pidDigits.data() + pidDigits.size(), pid);
  if (error != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace quarvelin
