#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "linux/probe_clock.h"
#include "linux/probe_helper_process.h"
#include "probe/mount_probe.h"
#include "probe/probe_messages.h"

namespace quarvelin {

struct ProbeLimits {
  // The most a pass waits for answers in total, however many mounts are slow or dead; with
  // reading the mount table, writing the records and a busy machine's scheduling delays, a pass
  // holds its caller under 50 ms (bench/window_pass_bench.cpp measures how long).
  std::chrono::milliseconds passBudget{40};
  // The first pass may wait this long, so that the first window shows real figures.
  std::chrono::milliseconds firstPassWait{1500};
  // Whether a pass also waits (within its time) for calls past the stall limit: a one-off survey
  // waits for slow mounts; a refreshing window does not.
  bool waitForStalledCalls = false;
  // Whether a helper still on a call at its first report (20 ms into its batch) hands the mounts
  // queued behind that call on to another helper at once, and no longer counts against the cap of
  // working helpers: a one-off survey, with no later pass to take the rest, so that any number of
  // dead mounts ahead of a mount that answers holds it back by a report's time each, not by the
  // stall limit each. Such helpers are one per mount whose call is out, within the cap of helper
  // processes.
  bool handOnBehindHeldCalls = false;
  // A call on a mount that has not come back after this long is stalled: its mount is not
  // answering for now, but the call goes on (a slow mount's calls come back, one by one).
  std::chrono::milliseconds stallLimit{1000};
  // A stalled call that has not come back after this long is given up: its helper is left behind
  // as stuck on a dead mount.
  std::chrono::milliseconds callLimit{30000};
  // A mount that has not answered for longer than this is unreachable.
  std::chrono::milliseconds unreachableAfter{5000};
  // Figures older than two refresh periods are no longer current; a period counts as at least this.
  std::chrono::milliseconds shortestPeriod{1000};
  // A busy helper reports at least every quarter second; one that has said nothing for this long
  // is frozen as a whole (its watchdog with it) and is left behind as if stuck.
  std::chrono::milliseconds silenceLimit{1500};
  // Helpers working or left behind frozen (not on a mount known dead) at most; past it no helper
  // is started until one of them has ended.
  std::size_t maxLeftBehind = 8;
  // Helper processes of this run at most, those stuck on dead mounts included; reaching it is
  // reported as a measuring failure.
  std::size_t maxHelperProcesses = 64;
  // Restarts of helpers that end or fail before answering are spaced out, doubling up to this.
  std::chrono::milliseconds restartBackoffLimit{1000};
  // Restarts of helpers that break the protocol (a broken installation) back off up to this.
  std::chrono::milliseconds brokenBackoffLimit{30000};
};

// Claims on the mounts being probed, shared with the other runs of the program, so that a mount
// whose probe another run has under way is not probed again (see StuckHelperNotes).
class ProbeClaims {
 public:
  enum class Claim { kClaimed, kBusy, kStuck, kAnswered };
  virtual ~ProbeClaims() = default;
  // kBusy: another run's probe of the mount is under way (slow or stalled, its run waits for it);
  // kStuck: that probe is noted as stuck (given up, or left behind by a run that has ended);
  // kAnswered: another run's probe, under way when this run found the mount claimed, has answered
  // since: its answer is in answer, and the mount is not claimed.
  virtual Claim TryClaim(int mountId, MountProbeResult& answer) = 0;
  virtual void Release(int mountId) = 0;
  // Leaves a late answer for the runs that wait for it (called before Release).
  virtual void Share(int mountId, const MountProbeResult& answer) = 0;
};

// Asks the mounts of each survey (a pass) through probe helper processes, so that no call on a
// mount is ever made in this process, and holds the caller at most the pass budget.
//
// A pass sends the requests of its mounts to an idle helper (mounts that were slow last), as many
// as a message holds, the rest to the next idle helper, and takes answers while the budget lasts;
// a helper reports the answers it has while it still works on a slow mount. A helper still busy
// on a slow mount from an earlier pass keeps only that mount: the others go to another helper, so each mount's figures
// wait only for its own answer. An answer that comes later is taken at the next pass, so a mount that answers late
// keeps its last figures until then, for at most two refresh periods. A mount is unreachable when
// its own request has gone unanswered for longer than the unreachable limit.
// When a helper reports a stalled call, the mounts queued behind it go to another helper and the
// call goes on; a stalled helper counts against no cap of working helpers. A call past the call
// limit, or a helper that says nothing for too long, gets its helper killed and left behind: it is
// reaped whenever it has ended and never waited for. Its mount is stuck and gets no new request
// until that helper has ended (see StuckHelperNotes for other runs).
// A helper that breaks the protocol (a message not of ours, of a wrong size, or no word at all
// from its start) is a broken installation: it is reported as a measuring failure at once (no
// word: at the second in a row), and its restarts back off.
class HelperMountProber {
 public:
  enum class Status { kMeasured, kWaiting, kUnreachable };
  // Helpers working at once at most (the one serving and those busy on slow mounts), besides
  // those on a stalled call (one per mount at most, and no more than the cap of helper processes).
  static constexpr std::size_t kHelperCount = 4;
  static constexpr std::size_t kMaxStalledHelpers = 60;
  static constexpr std::size_t kMaxHelpers = kHelperCount + kMaxStalledHelpers;

  explicit HelperMountProber(std::string helperPath, ProbeLimits limits = {});
  ~HelperMountProber();
  HelperMountProber(const HelperMountProber&) = delete;
  HelperMountProber& operator=(const HelperMountProber&) = delete;

  // Starts the helper now, ahead of the first pass, so that its start overlaps other work.
  void StartHelper();
  // Starts a pass: reaps helpers that have ended and takes answers that came since the last pass.
  void BeginPass();
  // Asks for the mount in a slot in this pass; slots are numbered from 0, one per mount, as many
  // as there are mounts (the first use of a higher slot makes room). A new key is a new mount:
  // what the slot knew is dropped. A mount that a helper of another run is stuck on is
  // unreachable at once and not asked. A network mount (more likely to hang than a local one)
  // goes after the local ones in a batch, so that a first pass over dead network mounts holds
  // back no local disk.
  // A mount that is not claimable (another machine's, as a saved table names it) is asked without
  // a claim.
  void Ask(int slot, std::uint64_t key, const MountProbeRequest& request, bool stuckElsewhere = false,
           bool network = false, bool claimable = true);
  // Room for this many slots at once, ahead of asking them (a caller that knows how many mounts it
  // asks); changes no slot.
  void MakeRoomFor(std::size_t count) { slots_.reserve(count); }
  bool AskedThisPass(int slot) const { return Index(slot) < slots_.size() && slots_[Index(slot)].asked; }
  // Sends what was asked and takes answers until all came or the pass's time is up.
  void Exchange();
  // Waits end at once while this descriptor is readable (a request to end the program).
  void EndWaitsOn(int fd) { interruptFd_ = fd; }
  // Claims each mount before its request is sent; nullptr: no claims.
  void ClaimMountsWith(ProbeClaims* claims) { claims_ = claims; }
  // The clock its decisions read and its waits end by (the steady clock unless set); to be set
  // before the first pass.
  void KeepTimeWith(ProbeClock& clock) { clock_ = &clock; }
  // Called (outside any other call of this object's) whenever StuckHelpersGeneration changes.
  void OnStuckHelpersChange(std::function<void()> told) { onStuckChange_ = std::move(told); }

  Status StatusOf(int slot) const;
  // The latest answer; meaningful when the status is kMeasured.
  const MountProbeResult& ResultOf(int slot) const { return slots_[Index(slot)].result; }

  // Why no helper can be started (the latest start failed, helpers end before answering or break
  // the protocol, or too many are stuck); empty while helpers work.
  const std::string& StartFailure() const { return startFailure_.empty() ? limitFailure_ : startFailure_; }
  // The helper serving first, or -1.
  pid_t HelperPid() const;
  // Helpers left behind that have not ended yet, and those of them that hold a stuck mount.
  std::size_t LeftBehindCount();
  std::size_t StuckMountCount();
  struct StuckHelper {
    pid_t pid;
    std::uint64_t key;
    bool stalled = false;  // on a stalled call this run still waits for
  };
  // The helpers left behind on stuck mounts that have not ended yet, and those on a stalled call.
  std::vector<StuckHelper> StuckHelpers();
  // The helpers whose call on a mount is out now (held, stalled, or just sent), which the end of
  // the run leaves behind; those that end with the call are gone at once.
  std::vector<StuckHelper> CallsOut() const;
  // Changes whenever a helper is left behind on a stuck mount or one left behind has ended, and
  // whenever a call stalls or a stalled call comes back.
  std::uint64_t StuckHelpersGeneration() const { return stuckGeneration_; }

 private:
  using Clock = std::chrono::steady_clock;  // of the time points the ProbeClock gives
  static constexpr int kNoHelper = -1;
  struct SlotState {
    std::uint64_t key = 0;
    MountProbeRequest request;
    bool asked = false;             // asked in this pass
    int helper = kNoHelper;         // the helper working on it
    bool waiting = false;           // asked, and no answer since
    Clock::time_point silentSince;  // since it was asked without an answer
    Clock::time_point sentAt;       // its latest request went to a helper
    bool slow = false;              // its latest answer came after the pass that asked: asked last in a batch
    bool network = false;           // asked after the local mounts
    bool stuckElsewhere = false;    // a helper of another run is stuck on it
    bool claimed = false;           // claimed against other runs (see ProbeClaims)
    bool claimBusy = false;         // another run's probe of it is under way
    bool claimable = true;          // a mount of this machine, claimed against other runs
    bool hasResult = false;
    Clock::time_point resultAt;  // its result came after this (the latest look before it came)
    MountProbeResult result;
  };
  struct Helper {
    explicit Helper(ProbeHelperProcess started) : process(std::move(started)) {}
    ProbeHelperProcess process;
    bool busy = false;
    std::uint32_t serial = 0;
    std::uint64_t pass = 0;     // the pass that sent its batch
    Clock::time_point heardAt;  // its batch's start or its latest report
    bool answered = false;      // has sent a message since it started
    // Its batch's slots in the order probed; a slot's place in it numbers its request and answer.
    std::array<int, kProbeSlots> order{};
    int count = 0;
    int done = 0;          // of those, answered (answers come in order)
    int stalledSlot = -1;  // the slot whose call is past the stall limit, or -1
    int heldSlot = -1;     // the slot whose call was out at a report, queue handed on; or -1
    Clock::time_point stalledAt;
  };
  struct LeftBehind {
    pid_t pid = -1;
    std::optional<std::uint64_t> stuckKey;
  };

  static std::size_t Index(int slot) { return static_cast<std::size_t>(slot); }
  bool IsStuck(std::uint64_t key) const;
  bool IsSendable(const SlotState& slot) const;
  bool HasRequestToSend() const;
  bool AnyAskedInFlight() const;
  bool AnyAwaitingClaim() const;
  bool HoldsThePass(const SlotState& slot) const;
  int IdleHelper();
  void KeepAnIdleHelper();
  std::size_t WorkingHelpers() const;
  bool MayStart();
  void NoteStartFailed(std::string reason, std::chrono::milliseconds backoffLimit);
  void NoteEndedEarly();
  void NoteBroken(int index, const std::string& what, bool atOnce);
  bool SendBatch(int index);
  bool ClaimToSend(SlotState& slot);
  void ReleaseClaim(SlotState& slot);
  void ReleaseQueuedBehind(int index, int from);
  void ReleaseBehindSlowMounts();
  void CheckHelpers();
  void TellStuckChange();
  void CollectAll();
  void Receive(int index);
  void TakeAnswer(int index, std::size_t size);
  void TakeStall(int index, int place);
  void HandOnBehindHeldCall(int index);
  void LeaveHelperBehind(int index, std::optional<std::uint64_t> stuckKey);
  void ReapLeftBehind();
  bool WaitForAnswers(Clock::time_point until);

  std::string helperPath_;
  ProbeLimits limits_;
  ProbeClock* clock_ = &SteadyProbeClock::Instance();
  std::array<std::optional<Helper>, kMaxHelpers> helpers_;
  std::uint32_t serial_ = 0;
  std::uint64_t pass_ = 0;
  Clock::time_point deadline_;
  bool firstPass_ = true;
  Clock::time_point passStartedAt_;
  Clock::duration period_;       // the latest refresh period, at least the shortest one
  Clock::time_point lookedAt_;   // the latest look for answers
  Clock::time_point cameAfter_;  // the look before it
  int interruptFd_ = -1;
  ProbeClaims* claims_ = nullptr;
  std::function<void()> onStuckChange_;
  std::uint64_t toldGeneration_ = 0;
  int failedStarts_ = 0;  // helpers in a row that failed, ended before answering or broke the protocol
  Clock::time_point nextStartAt_;
  std::string startFailure_;
  std::string limitFailure_;      // the cap of helper processes is reached
  std::vector<SlotState> slots_;  // grows to the most mounts asked, then is reused
  std::vector<LeftBehind> leftBehind_;
  std::uint64_t stuckGeneration_ = 0;
  bool handedOn_ = false;  // a held call's queue has been handed on: a spare helper is kept ready
  std::string message_;
  ProbeMessageBuffer received_;
  MountProbeResult scratch_;
};

}  // namespace quarvelin
