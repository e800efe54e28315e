#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linux/probe_helper_process.h"
#include "probe/mount_probe.h"
#include "probe/probe_messages.h"

namespace quarvelin {

struct ProbeLimits {
  // The most a pass waits for answers in total, however many mounts are slow or dead; with
  // reading the mount table, writing the records and a busy machine's scheduling delays, a pass
  // holds its caller under 50 ms.
  std::chrono::milliseconds passBudget{40};
  // The first pass may wait this long, so that the first window shows real figures.
  std::chrono::milliseconds firstPassWait{1500};
  // A call on a mount that has not come back after this long is stuck (a slow mount's calls
  // come back, one by one; a dead mount's call never does).
  std::chrono::milliseconds stallLimit{1000};
  // A mount that has not answered for longer than this is unreachable.
  std::chrono::milliseconds unreachableAfter{5000};
  // A helper that has said nothing for this long is left behind as if stuck.
  std::chrono::milliseconds silenceLimit{15000};
  // Helpers left behind on stuck mounts at most; past it no helper is started.
  std::size_t maxLeftBehind = 8;
};

// Asks the mounts of each survey (a pass) through a probe helper process, so that no call on a
// mount is ever made in this process, and holds the caller at most the pass budget.
//
// A pass sends the requests of all its mounts in one message and waits for the one answer
// message while the budget lasts. An answer that comes later is taken at the next pass, so a
// mount that answers late keeps its last figures until then. A mount is unreachable when it has
// not answered for longer than the unreachable limit, or when no helper can be started for it.
// When the helper reports a stuck call, or says nothing for too long, it is killed and left
// behind: it is reaped whenever it has ended and never waited for. Its mount is stuck and gets no
// new request until that helper has ended; a fresh helper takes the other mounts.
class HelperMountProber {
 public:
  enum class Status { kMeasured, kWaiting, kUnreachable };

  explicit HelperMountProber(std::string helperPath, ProbeLimits limits = {});
  ~HelperMountProber();
  HelperMountProber(const HelperMountProber&) = delete;
  HelperMountProber& operator=(const HelperMountProber&) = delete;

  // Starts the helper now, ahead of the first pass, so that its start overlaps other work.
  void StartHelper();
  // Starts a pass: reaps helpers that have ended and takes an answer that came since the last pass.
  void BeginPass();
  // Asks for the mount in a slot (0..25) in this pass. A new key is a new mount: what the slot
  // knew is dropped.
  void Ask(int slot, std::uint64_t key, const MountProbeRequest& request);
  bool AskedThisPass(int slot) const { return slots_[Index(slot)].asked; }
  // Sends what was asked and takes answers until all came or the pass's time is up.
  void Exchange();
  // Waits end at once while this descriptor is readable (a request to end the program).
  void EndWaitsOn(int fd) { interruptFd_ = fd; }

  Status StatusOf(int slot) const;
  // The latest answer; meaningful when the status is kMeasured.
  const MountProbeResult& ResultOf(int slot) const { return slots_[Index(slot)].result; }

  // The helper now serving, or -1.
  pid_t HelperPid() const { return helper_ ? helper_->Pid() : -1; }
  // Helpers left behind that have not ended yet, and those of them that hold a stuck mount.
  std::size_t LeftBehindCount();
  std::size_t StuckMountCount();

 private:
  using Clock = std::chrono::steady_clock;
  struct SlotState {
    std::uint64_t key = 0;
    MountProbeRequest request;
    bool asked = false;    // asked in this pass
    bool sent = false;     // in the batch the helper works on
    bool waiting = false;  // asked, and no answer since
    Clock::time_point waitingSince;
    bool noHelper = false;  // could not be asked in this pass
    bool hasResult = false;
    MountProbeResult result;
  };
  struct LeftBehind {
    pid_t pid = -1;
    std::optional<std::uint64_t> stuckKey;
  };

  static std::size_t Index(int slot) { return static_cast<std::size_t>(slot); }
  bool IsStuck(std::uint64_t key) const;
  bool HasRequestToSend() const;
  bool EnsureHelper(int& starts);
  bool SendBatch();
  void Collect();
  void Receive();
  void TakeAnswer(std::size_t size);
  void LeaveHelperBehind(std::optional<std::uint64_t> stuckKey);
  void ReapLeftBehind();
  bool WaitForAnswer(std::chrono::milliseconds time) const;

  std::string helperPath_;
  ProbeLimits limits_;
  std::optional<ProbeHelperProcess> helper_;
  bool outstanding_ = false;  // the helper works on a batch
  std::uint32_t serial_ = 0;
  Clock::time_point sentAt_;
  Clock::time_point deadline_;
  bool firstPass_ = true;
  int interruptFd_ = -1;
  std::array<SlotState, kProbeSlots> slots_;
  std::vector<LeftBehind> leftBehind_;
  std::string message_;
  ProbeMessageBuffer received_;
  MountProbeResult scratch_;
};

}  // namespace quarvelin
