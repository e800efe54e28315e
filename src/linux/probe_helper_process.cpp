/*
 * Starts a helper program with one end of a socket pair as its standard input, exchanges whole
 * messages with it without blocking, and kills and reaps it. Start() hands the process id and our
 * end to the object, which owns both until Abandon() gives the id back. Killing and reaping are
 * separate steps, since a killed process stuck in a kernel call may end much later: whoever calls
 * Abandon() passes the id to ReapIfEnded() or ReapWithin(), or a zombie stays.
 */
#include "linux/probe_helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "base/unique_fd.h"

namespace quarvelin {
namespace {

// posix_spawn's settings, released on every path.
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  // The socket becomes standard input; every other descriptor is closed in the helper.
  bool Prepare(int socket) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals outlast an exec, so both are reset here. A process group of its
    // own keeps the terminal's Ctrl+C from reaching the helper.
    const short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP;
    // The order matters: closing from descriptor 3 up also closes the original socket, so it must
    // be on standard input by then.
    return posix_spawn_file_actions_adddup2(&actions_, socket, STDIN_FILENO) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0 &&
           posix_spawnattr_setflags(&attributes_, flags) == 0 && posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attributes_, &all) == 0 && posix_spawnattr_setpgroup(&attributes_, 0) == 0;
  }
  const posix_spawn_file_actions_t* Actions() const { return &actions_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

std::optional<ProbeHelperProcess> ProbeHelperProcess::Start(const std::string& path, int* error) {
  int ignored = 0;
  int& reason = error != nullptr ? *error : ignored;
  // Stands as the reason when the path is empty.
  reason = ENOENT;
  if (path.empty()) return std::nullopt;
  int ends[2];
  // SEQPACKET keeps message boundaries: one send is one recv.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    reason = errno;
    return std::nullopt;
  }
  // Both ends close on every return. Once ours is the only copy here, the helper's exit reads as
  // the end of the socket in TryReceive().
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);
  // Above the three standard descriptors, so that placing it on standard input is a real copy.
  if (theirs.get() <= STDERR_FILENO) theirs = UniqueFd(fcntl(theirs.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  SpawnSettings settings;
  if (!theirs || !settings.Prepare(theirs.get())) {
    reason = errno;
    return std::nullopt;
  }
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  // The helper gets an empty environment, so no variable of the caller's reaches it.
  char* const environment[] = {nullptr};
  pid_t pid = -1;
  reason = posix_spawn(&pid, path.c_str(), settings.Actions(), settings.Attributes(), argv, environment);
  if (reason != 0) return std::nullopt;
  return ProbeHelperProcess(pid, std::move(ours));
}

// The source is left with pid -1; otherwise its destructor would kill the helper that now belongs
// to the new object.
ProbeHelperProcess::ProbeHelperProcess(ProbeHelperProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), socket_(std::move(other.socket_)) {}

ProbeHelperProcess::~ProbeHelperProcess() {
  if (pid_ > 0) ReapIfEnded(Abandon());
}

// A full socket counts as failure here; TrySend() tells it apart.
bool ProbeHelperProcess::Send(std::string_view message) {
  for (;;) {
    if (send(socket_.get(), message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

ProbeHelperProcess::Sent ProbeHelperProcess::TrySend(std::string_view message) {
  for (;;) {
    if (send(socket_.get(), message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return Sent::kSent;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Sent::kFull;
    if (errno != EINTR) return Sent::kFailed;
  }
}

ProbeHelperProcess::Received ProbeHelperProcess::TryReceive(std::span<char> buffer, std::size_t& size) {
  for (;;) {
    // MSG_TRUNC returns the message's real length: 5000 bytes sent into a buffer of 4096 give
    // 5000, hence kOversized, not a silently cut message.
    const ssize_t got = recv(socket_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (got > 0 && static_cast<std::size_t>(got) <= buffer.size()) {
      size = static_cast<std::size_t>(got);
      return Received::kMessage;
    }
    if (got > 0) return Received::kOversized;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Received::kNothing;
    return Received::kEnded;  // closed or failed
  }
}

// A second call finds pid -1 and kills nothing; ReapIfEnded() takes that -1 as done.
pid_t ProbeHelperProcess::Abandon() {
  const pid_t pid = std::exchange(pid_, -1);
  if (pid > 0) kill(pid, SIGKILL);
  socket_ = UniqueFd();
  return pid;
}

bool ReapIfEnded(pid_t pid) {
  if (pid <= 0) return true;
  int status = 0;
  for (;;) {
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == pid) return true;
    // Still running: the id stays the caller's to reap later.
    if (reaped == 0) return false;
    if (errno != EINTR) return true;  // not our child (any more)
  }
}

bool ReapWithin(pid_t pid, std::chrono::milliseconds limit) {
  if (ReapIfEnded(pid)) return true;
  // Woken the moment the process ends; without a process descriptor, in steps of a millisecond.
  // (Called directly: the C library's wrapper is not declared for C++ in every version.)
  if (const UniqueFd ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))); ended) {
    pollfd watch{ended.get(), POLLIN, 0};
    poll(&watch, 1, static_cast<int>(limit.count()));
    return ReapIfEnded(pid);
  }
  // Counts sleeps, not time passed, so a limit of 50 means 50 tries and may last somewhat longer
  // than 50 ms.
  for (auto waited = std::chrono::milliseconds(0); waited < limit; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (ReapIfEnded(pid)) return true;
  }
  return false;
}

}  // namespace quarvelin
