#include "linux/stuck_helper_notes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "linux/file_calls.h"

namespace quarvelin {
namespace {

constexpr const char* kNoteName = "stuck-helpers";
constexpr const char* kClaimsName = "probes";
// How often a run waiting for another run's probe reads the note again.
constexpr auto kBusyReread = std::chrono::milliseconds(100);
// Far above any real note (a line per dead mount); a bigger file is not ours.
constexpr off_t kNoteLimit = 64 * 1024;

// A folder of this user alone: owned by the user, no one else may enter or write it.
bool IsOwnPrivateFolder(const struct stat& status) {
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// Says once per process that a folder or file is refused, so that the user can mend it.
void SayRefused(const std::string& path) {
  static bool said = false;
  if (std::exchange(said, true)) return;
  const std::string line =
      "quarvelin: stuck probe helpers are not noted: " + path + " is not a private folder or file of this user's own\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

UniqueFd OpenOwnFolder(const std::string& folder, bool create) {
  if (folder.empty()) return {};
  if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!fd && (errno == ELOOP || errno == ENOTDIR)) SayRefused(folder);
  if (!fd || ::fstat(fd.get(), &status) != 0) return {};
  if (!IsOwnPrivateFolder(status)) {
    SayRefused(folder);
    return {};
  }
  return fd;
}

// A file of the folder, when it is a regular file of this user that no one else may write.
UniqueFd OpenOwnFile(const std::string& folder, const char* name, bool create) {
  const UniqueFd folderFd = OpenOwnFolder(folder, create);
  if (!folderFd) return {};
  const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (create ? O_CREAT : 0);
  UniqueFd fd(::openat(folderFd.get(), name, flags, 0600));
  if (!fd && errno == ELOOP) SayRefused(folder + "/" + name);
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 022) != 0 || status.st_nlink != 1 || status.st_size > kNoteLimit) {
    if (fd) SayRefused(folder + "/" + name);
    return {};
  }
  return fd;
}

UniqueFd OpenNote(const std::string& folder, bool create) { return OpenOwnFile(folder, kNoteName, create); }

// One byte of the claims file, locked or unlocked for this open file (not for the process, so
// that the lock is the same whichever thread takes it).
bool LockByte(int fd, int mountId, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = mountId;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The note as it is now (read under its lock, so it does not change meanwhile): only as much as
// its size, at most the limit.
std::string ReadAll(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size <= 0) return {};
  std::string text(static_cast<std::size_t>(std::min(status.st_size, kNoteLimit)), '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = ::pread(fd, text.data() + size, text.size() - size, static_cast<off_t>(size));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  text.resize(size);
  return text;
}

template <typename T>
bool ReadNumber(std::string_view& rest, T& value) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end == rest.data()) return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return true;
}

// One line: "<pid> <start time> <mount id> <device number>".
bool ParseLine(std::string_view line, StuckHelperNote& note) {
  return ReadNumber(line, note.pid) && ReadNumber(line, note.startTime) && ReadNumber(line, note.mountId) &&
         ReadNumber(line, note.devno) && line.empty() && note.pid > 0;
}

// Replaces the note's whole text.
bool Rewrite(int fd, std::string_view text) { return ::ftruncate(fd, 0) == 0 && WriteAllAt(fd, text); }

// Holds an advisory lock on the note for its lifetime, so that two runs do not mix their updates.
class NoteLock {
 public:
  NoteLock(int fd, int operation) : fd_(fd) {
    while (::flock(fd_, operation) != 0 && errno == EINTR) {
    }
  }
  ~NoteLock() { ::flock(fd_, LOCK_UN); }
  NoteLock(const NoteLock&) = delete;
  NoteLock& operator=(const NoteLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string StuckHelperNotes::DefaultFolder() {
  const auto isPrivate = [](const std::string& folder) {
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && IsOwnPrivateFolder(status);
  };
  const std::string uid = std::to_string(::geteuid());
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    if (isPrivate(runtime)) return std::string(runtime) + "/quarvelin";
  } else if (isPrivate("/run/user/" + uid)) {
    return "/run/user/" + uid + "/quarvelin";
  }
  // No runtime folder of the user's session: a folder of the user's own, checked when opened.
  return ::geteuid() == 0 ? "/run/quarvelin" : "/tmp/quarvelin-" + uid;
}

StuckHelperNotes::StuckHelperNotes(std::string folder) : folder_(std::move(folder)) {}

void StuckHelperNotes::Refresh(std::chrono::steady_clock::duration period) {
  const auto now = std::chrono::steady_clock::now();
  if (folder_.empty() || (read_ && now - readAt_ < period)) return;
  read_ = true;
  readAt_ = now;
  notes_.clear();
  const UniqueFd fd = OpenNote(folder_, false);
  if (!fd) return;
  const NoteLock lock(fd.get(), LOCK_SH);
  Load(fd.get());
}

// Takes the note's entries whose helper still lives; a line that does not read is skipped.
void StuckHelperNotes::Load(int fd) {
  notes_.clear();
  const std::string text = ReadAll(fd);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    StuckHelperNote note;
    if (end != std::string_view::npos && ParseLine(rest.substr(0, end), note) &&
        LiveStartTime(note.pid) == note.startTime) {
      notes_.push_back(note);
    }
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
}

ProbeClaims::Claim StuckHelperNotes::TryClaim(int mountId) {
  if (!claimsOpened_) {
    claimsOpened_ = true;
    if (!folder_.empty()) claims_ = OpenOwnFile(folder_, kClaimsName, true);
  }
  if (!claims_ || mountId <= 0 || LockByte(claims_.get(), mountId, F_WRLCK)) return Claim::kClaimed;
  if (errno != EAGAIN && errno != EACCES) return Claim::kClaimed;  // locks do not work here: no claims
  // Another run's probe is under way: noted as stalled, or just started.
  if (std::chrono::steady_clock::now() - readAt_ >= kBusyReread) ReadAgain();
  return HoldsStuckId(mountId) ? Claim::kStuck : Claim::kBusy;
}

void StuckHelperNotes::Release(int mountId) {
  if (claims_ && mountId > 0) LockByte(claims_.get(), mountId, F_UNLCK);
}

void StuckHelperNotes::ReadAgain() {
  read_ = false;
  Refresh(std::chrono::steady_clock::duration::zero());
}

bool StuckHelperNotes::HoldsStuckId(int mountId) const {
  return std::any_of(notes_.begin(), notes_.end(),
                     [&](const StuckHelperNote& note) { return note.mountId == mountId; });
}

bool StuckHelperNotes::HoldsStuck(int mountId, std::uint64_t devno) const {
  if (mountId == 0) return false;  // a saved table without mount ids names no mount here
  return std::any_of(notes_.begin(), notes_.end(),
                     [&](const StuckHelperNote& note) { return note.mountId == mountId && note.devno == devno; });
}

void StuckHelperNotes::Update(const std::vector<StuckHelperNote>& added, const std::vector<pid_t>& ended) {
  if (folder_.empty()) return;
  const UniqueFd fd = OpenNote(folder_, true);
  if (!fd) return;
  const NoteLock lock(fd.get(), LOCK_EX);
  Load(fd.get());
  std::erase_if(notes_, [&](const StuckHelperNote& note) {
    return std::find(ended.begin(), ended.end(), note.pid) != ended.end();
  });
  for (const StuckHelperNote& note : added) {
    const bool known =
        std::any_of(notes_.begin(), notes_.end(), [&](const auto& kept) { return kept.pid == note.pid; });
    if (!known && note.startTime != 0 && note.mountId != 0) notes_.push_back(note);
  }
  std::string text;
  for (const StuckHelperNote& note : notes_) {
    text += std::to_string(note.pid) + ' ' + std::to_string(note.startTime) + ' ' + std::to_string(note.mountId) + ' ' +
            std::to_string(note.devno) + '\n';
  }
  Rewrite(fd.get(), text);
  readAt_ = std::chrono::steady_clock::now();
  read_ = true;
}

std::uint64_t StuckHelperNotes::LiveStartTime(pid_t pid) {
  const std::string folder = "/proc/" + std::to_string(pid);
  const UniqueFd fd(::open((folder + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
  struct stat owner {};
  if (!fd || ::stat(folder.c_str(), &owner) != 0 || owner.st_uid != ::geteuid()) return 0;
  char buffer[1024];
  const ssize_t got = ::read(fd.get(), buffer, sizeof buffer - 1);
  if (got <= 0) return 0;
  std::string_view text(buffer, static_cast<std::size_t>(got));
  // The name in parentheses may hold anything; the fields after its last ')' are plain.
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos || close + 2 >= text.size()) return 0;
  text.remove_prefix(close + 2);  // field 3, the state, comes first
  const char state = text.front();
  if (state == 'Z' || state == 'X') return 0;
  // The start time is field 22: skip the 19 fields from the state on.
  for (int field = 3; field < 22; ++field) {
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return 0;
    text.remove_prefix(blank + 1);
  }
  std::uint64_t start = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), start);
  return error == std::errc() ? start : 0;
}

}  // namespace quarvelin
