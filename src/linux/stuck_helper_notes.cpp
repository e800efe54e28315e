#include "linux/stuck_helper_notes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "linux/file_calls.h"
#include "probe/probe_messages.h"

namespace quarvelin {
namespace {

constexpr const char* kNoteName = "stuck-helpers";
constexpr const char* kClaimsName = "probes";
constexpr const char* kAnswersName = "answers";
// A run waiting for another run's probe marks it in a second range of the claims file, past any
// mount id.
constexpr off_t kWaitingRange = off_t{1} << 40;
// A shared answer is of use to a run that waits for it now; older ones are dropped.
constexpr auto kAnswerLife = std::chrono::seconds(60);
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
bool LockByte(int fd, off_t at, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether another open file holds a lock on the byte.
bool OthersLock(int fd, off_t at) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

std::int64_t SteadyNanoseconds(std::chrono::steady_clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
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

constexpr std::string_view kStalledMark = " stalled";

// One line: "<pid> <start time> <mount id> <device number>", and " stalled" for a stalled call.
bool ParseLine(std::string_view line, StuckHelperNote& note) {
  if (!ReadNumber(line, note.pid) || !ReadNumber(line, note.startTime) || !ReadNumber(line, note.mountId) ||
      !ReadNumber(line, note.devno) || note.pid <= 0)
    return false;
  note.stalled = line == kStalledMark;
  return line.empty() || note.stalled;
}

// The shared answers: per answer its mount id, when it came (steady clock, in nanoseconds), its
// size and the answer as a probe helper's message holds it.
struct SharedAnswer {
  std::int32_t mountId = 0;
  std::int64_t cameAt = 0;
  std::string_view message;
};
constexpr std::size_t kAnswerHead = sizeof(std::int32_t) + sizeof(std::int64_t) + sizeof(std::uint32_t);

// The next answer of the text; false at its end or at a broken rest.
bool NextAnswer(std::string_view& rest, SharedAnswer& answer) {
  std::uint32_t size = 0;
  if (rest.size() < kAnswerHead) return false;
  std::memcpy(&answer.mountId, rest.data(), sizeof answer.mountId);
  std::memcpy(&answer.cameAt, rest.data() + sizeof answer.mountId, sizeof answer.cameAt);
  std::memcpy(&size, rest.data() + sizeof answer.mountId + sizeof answer.cameAt, sizeof size);
  rest.remove_prefix(kAnswerHead);
  if (size > rest.size()) return false;
  answer.message = rest.substr(0, size);
  rest.remove_prefix(size);
  return true;
}

void AppendAnswer(std::string& text, const SharedAnswer& answer) {
  const auto size = static_cast<std::uint32_t>(answer.message.size());
  text.append(reinterpret_cast<const char*>(&answer.mountId), sizeof answer.mountId);
  text.append(reinterpret_cast<const char*>(&answer.cameAt), sizeof answer.cameAt);
  text.append(reinterpret_cast<const char*>(&size), sizeof size);
  text.append(answer.message);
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

bool StuckHelperNotes::OpenClaims() {
  if (!claimsOpened_) {
    claimsOpened_ = true;
    if (!folder_.empty()) claims_ = OpenOwnFile(folder_, kClaimsName, true);
  }
  return static_cast<bool>(claims_);
}

ProbeClaims::Claim StuckHelperNotes::TryClaim(int mountId, MountProbeResult& answer) {
  if (!OpenClaims() || mountId <= 0) return Claim::kClaimed;
  if (LockByte(claims_.get(), mountId, F_WRLCK)) {
    const auto* since = WaitingSince(mountId);
    if (since == nullptr) return Claim::kClaimed;
    const auto waitedFrom = *since;
    StopWaiting(mountId);
    // The other run has let the mount go: with its answer, or leaving its helper stuck on it.
    const bool answered = TakeAnswer(mountId, waitedFrom, answer);
    if (!answered) ReadAgain();
    if (!answered && !HoldsStuckId(mountId)) return Claim::kClaimed;
    Release(mountId);
    return answered ? Claim::kAnswered : Claim::kStuck;
  }
  if (errno != EAGAIN && errno != EACCES) return Claim::kClaimed;  // locks do not work here: no claims
  // Another run's probe is under way: this run waits for its answer, unless it is noted as stuck.
  const auto now = std::chrono::steady_clock::now();
  if (WaitingSince(mountId) == nullptr) {
    waiting_.push_back({mountId, now});
    LockByte(claims_.get(), kWaitingRange + mountId, F_RDLCK);
  }
  if (now - readAt_ >= kBusyReread) ReadAgain();
  if (!HoldsStuckId(mountId)) return Claim::kBusy;
  StopWaiting(mountId);
  return Claim::kStuck;
}

void StuckHelperNotes::Release(int mountId) {
  if (claims_ && mountId > 0) LockByte(claims_.get(), mountId, F_UNLCK);
}

std::chrono::steady_clock::time_point* StuckHelperNotes::WaitingSince(int mountId) {
  const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                  [&](const Waiting& waiting) { return waiting.mountId == mountId; });
  return found == waiting_.end() ? nullptr : &found->since;
}

void StuckHelperNotes::StopWaiting(int mountId) {
  std::erase_if(waiting_, [&](const Waiting& waiting) { return waiting.mountId == mountId; });
  LockByte(claims_.get(), kWaitingRange + mountId, F_UNLCK);
}

// Only when another run waits for it; the answers of other mounts that are still fresh are kept.
void StuckHelperNotes::Share(int mountId, const MountProbeResult& answer) {
  if (!claims_ || mountId <= 0 || !OthersLock(claims_.get(), kWaitingRange + mountId)) return;
  const UniqueFd fd = OpenOwnFile(folder_, kAnswersName, true);
  if (!fd) return;
  const NoteLock lock(fd.get(), LOCK_EX);
  const std::string old = ReadAll(fd.get());
  const std::int64_t now = SteadyNanoseconds(std::chrono::steady_clock::now());
  const std::int64_t oldest = now - std::chrono::nanoseconds(kAnswerLife).count();
  std::string message;
  BeginAnswers(message, {});
  AddAnswer(message, 0, answer);
  std::string text;
  std::string_view rest = old;
  for (SharedAnswer kept; NextAnswer(rest, kept);) {
    const bool fits = text.size() + 2 * kAnswerHead + kept.message.size() + message.size() < kNoteLimit;
    if (kept.mountId != mountId && kept.cameAt >= oldest && fits) AppendAnswer(text, kept);
  }
  AppendAnswer(text, {mountId, now, message});
  if (text.size() <= static_cast<std::size_t>(kNoteLimit)) Rewrite(fd.get(), text);
}

// The answer for the mount that came at or after the time, if any.
bool StuckHelperNotes::TakeAnswer(int mountId, std::chrono::steady_clock::time_point since,
                                  MountProbeResult& answer) const {
  const UniqueFd fd = OpenOwnFile(folder_, kAnswersName, false);
  if (!fd) return false;
  const NoteLock lock(fd.get(), LOCK_SH);
  const std::string text = ReadAll(fd.get());
  std::string_view rest = text;
  for (SharedAnswer shared; NextAnswer(rest, shared);) {
    if (shared.mountId != mountId || shared.cameAt < SteadyNanoseconds(since)) continue;
    ProbeMessageReader reader(shared.message);
    ProbeAnswerHeader header;
    int slot = 0;
    if (reader.ReadHeader(header) && reader.ReadAnswer(slot, answer)) return true;
  }
  return false;
}

void StuckHelperNotes::ReadAgain() {
  read_ = false;
  Refresh(std::chrono::steady_clock::duration::zero());
}

bool StuckHelperNotes::HoldsStuckId(int mountId) const {
  return std::any_of(notes_.begin(), notes_.end(),
                     [&](const StuckHelperNote& note) { return note.mountId == mountId && !note.stalled; });
}

bool StuckHelperNotes::HoldsStuck(int mountId, std::uint64_t devno) const {
  if (mountId == 0) return false;  // a saved table without mount ids names no mount here
  return std::any_of(notes_.begin(), notes_.end(), [&](const StuckHelperNote& note) {
    return note.mountId == mountId && note.devno == devno && !note.stalled;
  });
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
            std::to_string(note.devno);
    if (note.stalled) text += kStalledMark;
    text += '\n';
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
