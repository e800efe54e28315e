#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace quarvelin {

// One probe helper process, connected by a sequenced-packet socket pair (one message each way
// per survey). It is started with posix_spawn and inherits nothing but its end of the socket
// (as standard input; standard output and error go to /dev/null), an empty environment, no
// blocked or caught signals, and a process group of its own, so a terminal's Ctrl+C reaches only
// the program. Nothing here ever blocks: the socket is non-blocking and the process is reaped
// only when it has ended.
class ProbeHelperProcess {
 public:
  // nullopt when the helper cannot be started; error then holds the reason's errno.
  static std::optional<ProbeHelperProcess> Start(const std::string& path, int* error = nullptr);

  ProbeHelperProcess(ProbeHelperProcess&& other) noexcept;
  ProbeHelperProcess& operator=(ProbeHelperProcess&&) = delete;
  ProbeHelperProcess(const ProbeHelperProcess&) = delete;
  ProbeHelperProcess& operator=(const ProbeHelperProcess&) = delete;
  // Kills the helper; reaps it when it has already ended, never waits for it.
  ~ProbeHelperProcess();

  // False when the helper is gone or the message cannot be sent.
  bool Send(std::string_view message);
  enum class Sent { kSent, kFull, kFailed };
  // As Send, but kFull while the socket holds as much as it can: the helper has not read enough
  // of what was sent before, and the message can go once it has.
  Sent TrySend(std::string_view message);
  enum class Received { kNothing, kMessage, kEnded, kOversized };
  // Takes an answer that has come, without waiting. kEnded: the helper is gone; kOversized: a
  // message longer than the buffer, which no answer of ours is.
  Received TryReceive(std::span<char> buffer, std::size_t& size);
  // Readable when an answer has come or the helper has gone.
  int Fd() const { return socket_.get(); }

  pid_t Pid() const { return pid_; }
  // Ends the helper and gives its id, to be reaped later; the object no longer owns it.
  pid_t Abandon();

 private:
  ProbeHelperProcess(pid_t pid, UniqueFd socket) : pid_(pid), socket_(std::move(socket)) {}

  pid_t pid_ = -1;
  UniqueFd socket_;
};

// Reaps the process when it has ended, without waiting. True when it is gone.
bool ReapIfEnded(pid_t pid);
// Reaps the process once it has ended, waiting for that at most the limit. True when it is gone.
bool ReapWithin(pid_t pid, std::chrono::milliseconds limit);

}  // namespace quarvelin
