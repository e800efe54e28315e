#include "linux/helper_mount_prober.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace quarvelin {
namespace {

// How long the end waits for an idle helper to be gone after its kill (it is in no call, so it ends
// at once, if late on a busy machine), so it is not left a zombie or outliving the run.
constexpr auto kIdleReapLimit = std::chrono::milliseconds(200);
// The first pause before a helper is started again after one failed; it doubles with each failure.
constexpr auto kFirstRestartPause = std::chrono::milliseconds(50);
// Helpers in a row that end (or stay silent) before answering, after which no helper counts as
// able to start.
constexpr int kEarlyEndsToReport = 2;
// How often a pass tries again to claim a mount whose probe another run has under way.
constexpr auto kClaimRetry = std::chrono::milliseconds(10);

}  // namespace

HelperMountProber::HelperMountProber(std::string helperPath, ProbeLimits limits)
    : helperPath_(std::move(helperPath)), limits_(limits), period_(limits.shortestPeriod) {
  leftBehind_.reserve(limits_.maxHelperProcesses + kMaxHelpers);
}

HelperMountProber::~HelperMountProber() {
  for (auto& helper : helpers_) {
    if (!helper) continue;
    const bool idle = !helper->busy;
    const pid_t pid = helper->process.Abandon();
    helper.reset();
    // An idle helper dies at once; a busy one may be inside a stuck call and is not waited for.
    if (idle) {
      ReapWithin(pid, kIdleReapLimit);
    } else {
      ReapIfEnded(pid);
    }
  }
  ReapLeftBehind();
}

void HelperMountProber::BeginPass() {
  ++pass_;
  const auto now = clock_->Now();
  if (!firstPass_) period_ = std::max<Clock::duration>(limits_.shortestPeriod, now - passStartedAt_);
  passStartedAt_ = now;
  ReapLeftBehind();
  CollectAll();
  ReleaseBehindSlowMounts();
  for (auto& slot : slots_) slot.asked = false;
  deadline_ = now + (firstPass_ ? limits_.firstPassWait : limits_.passBudget);
  firstPass_ = false;
}

void HelperMountProber::Ask(int slot, std::uint64_t key, const MountProbeRequest& request, bool stuckElsewhere,
                            bool network, bool claimable) {
  if (Index(slot) >= slots_.size()) slots_.resize(Index(slot) + 1);
  SlotState& state = slots_[Index(slot)];
  if (state.key != key) {
    ReleaseClaim(state);
    state = SlotState{};
    state.key = key;
  }
  state.asked = true;
  state.stuckElsewhere = stuckElsewhere;
  state.network = network;
  state.claimable = claimable;
  if (!state.waiting) {
    state.waiting = true;
    state.silentSince = clock_->Now();
  }
  if (state.helper != kNoHelper) return;  // a helper still works on it
  state.request.target.assign(request.target);
  state.request.mountId = request.mountId;
  state.request.namesDevice.assign(request.namesDevice);
}

void HelperMountProber::Exchange() {
  for (;;) {
    TellStuckChange();
    CollectAll();
    CheckHelpers();
    if (HasRequestToSend()) {
      const int index = IdleHelper();
      if (index != kNoHelper && !SendBatch(index)) {
        // Gone before its first request: it ended before answering, as if noticed by a read.
        if (!helpers_[Index(index)]->answered) NoteEndedEarly();
        LeaveHelperBehind(index, std::nullopt);
        continue;
      }
    }
    // Once calls are held, the next hand-on finds a helper started and ready.
    if (handedOn_) KeepAnIdleHelper();
    const auto now = clock_->Now();
    auto until = deadline_;
    if (AnyAwaitingClaim()) until = std::min(until, now + kClaimRetry);
    if (!AnyAskedInFlight() && !AnyAwaitingClaim()) {
      // A helper that ended before answering is tried again within a first pass's long wait.
      if (!HasRequestToSend() || !startFailure_.empty() || failedStarts_ == 0 || nextStartAt_ >= deadline_) break;
      until = nextStartAt_;
    }
    if (now >= deadline_) break;
    if (!WaitForAnswers(until)) return;
  }
  KeepAnIdleHelper();
  TellStuckChange();
}

// Helpers silent for too long are frozen (or, never having answered, broken); a stalled call past
// the call limit is on a dead mount.
void HelperMountProber::CheckHelpers() {
  const auto now = clock_->Now();
  for (std::size_t i = 0; i < helpers_.size(); ++i) {
    if (!helpers_[i] || !helpers_[i]->busy) continue;
    Helper& helper = *helpers_[i];
    const int index = static_cast<int>(i);
    if (now - helper.heardAt > limits_.silenceLimit) {
      if (helper.answered) {
        LeaveHelperBehind(index, std::nullopt);  // frozen as a whole
      } else {
        NoteBroken(index, "does not answer", false);
      }
    } else if (helper.stalledSlot >= 0 && now - helper.stalledAt > limits_.callLimit - limits_.stallLimit) {
      const SlotState& slot = slots_[Index(helper.stalledSlot)];
      LeaveHelperBehind(index, slot.helper == index ? std::optional(slot.key) : std::nullopt);
    }
  }
}

void HelperMountProber::TellStuckChange() {
  if (toldGeneration_ == stuckGeneration_) return;
  toldGeneration_ = stuckGeneration_;
  if (onStuckChange_) onStuckChange_();
}

// Starts a helper while every one is busy (on slow mounts), so that the next pass finds one ready.
void HelperMountProber::KeepAnIdleHelper() {
  if (failedStarts_ > 0) return;  // helpers fail: only a request starts one
  if (std::none_of(helpers_.begin(), helpers_.end(), [](const auto& helper) { return helper && !helper->busy; }))
    IdleHelper();
}

// Waits until a busy helper has something to read or the time is up (at the latest when the
// quietest helper would pass the silence limit); false when the wait is to end because the program
// is asked to end. A signal ends the wait early; the caller looks again.
bool HelperMountProber::WaitForAnswers(Clock::time_point until) {
  std::array<pollfd, kMaxHelpers + 1> waits{};
  nfds_t count = 0;
  for (const auto& helper : helpers_) {
    if (!helper || !helper->busy) continue;
    waits[count++] = {helper->process.Fd(), POLLIN, 0};
    until = std::min(until, helper->heardAt + limits_.silenceLimit + std::chrono::milliseconds(1));
  }
  const nfds_t interrupt = count;
  if (interruptFd_ >= 0) waits[count++] = {interruptFd_, POLLIN, 0};
  clock_->WaitUntil(std::span(waits.data(), count), until);
  return interruptFd_ < 0 || (waits[interrupt].revents & POLLIN) == 0;
}

HelperMountProber::Status HelperMountProber::StatusOf(int slot) const {
  if (Index(slot) >= slots_.size()) return Status::kWaiting;  // never asked
  const SlotState& state = slots_[Index(slot)];
  if (state.stuckElsewhere) return Status::kUnreachable;
  // No helper can be started (or each ends before answering): nothing will answer.
  if (state.waiting && !startFailure_.empty()) return Status::kUnreachable;
  const auto now = clock_->Now();
  if (state.waiting && now - state.silentSince > limits_.unreachableAfter) return Status::kUnreachable;
  // Figures older than two refresh periods are not current: the mount is not answering.
  if (state.waiting && state.hasResult && now - state.resultAt > 2 * period_) return Status::kUnreachable;
  return state.hasResult ? Status::kMeasured : Status::kWaiting;
}

pid_t HelperMountProber::HelperPid() const {
  for (const auto& helper : helpers_)
    if (helper) return helper->process.Pid();
  return -1;
}

std::size_t HelperMountProber::LeftBehindCount() {
  ReapLeftBehind();
  return leftBehind_.size();
}

std::size_t HelperMountProber::StuckMountCount() {
  ReapLeftBehind();
  return static_cast<std::size_t>(
      std::count_if(leftBehind_.begin(), leftBehind_.end(), [](const LeftBehind& left) { return left.stuckKey; }));
}

std::vector<HelperMountProber::StuckHelper> HelperMountProber::StuckHelpers() {
  ReapLeftBehind();
  std::vector<StuckHelper> stuck;
  for (const LeftBehind& left : leftBehind_)
    if (left.stuckKey) stuck.push_back({left.pid, *left.stuckKey});
  for (std::size_t i = 0; i < helpers_.size(); ++i) {
    if (!helpers_[i] || helpers_[i]->stalledSlot < 0) continue;
    const SlotState& slot = slots_[Index(helpers_[i]->stalledSlot)];
    if (slot.helper == static_cast<int>(i)) stuck.push_back({helpers_[i]->process.Pid(), slot.key, true});
  }
  return stuck;
}

std::vector<HelperMountProber::StuckHelper> HelperMountProber::CallsOut() const {
  std::vector<StuckHelper> out;
  for (std::size_t i = 0; i < helpers_.size(); ++i) {
    const auto& helper = helpers_[i];
    if (!helper || !helper->busy || helper->done >= helper->count) continue;
    const SlotState& slot = slots_[Index(helper->order[Index(helper->done)])];
    if (slot.helper == static_cast<int>(i)) out.push_back({helper->process.Pid(), slot.key});
  }
  return out;
}

bool HelperMountProber::IsStuck(std::uint64_t key) const {
  return std::any_of(leftBehind_.begin(), leftBehind_.end(),
                     [&](const LeftBehind& left) { return left.stuckKey == key; });
}

bool HelperMountProber::IsSendable(const SlotState& slot) const {
  return slot.asked && slot.waiting && slot.helper == kNoHelper && !slot.stuckElsewhere && !IsStuck(slot.key);
}

bool HelperMountProber::HasRequestToSend() const {
  return std::any_of(slots_.begin(), slots_.end(), [&](const SlotState& slot) { return IsSendable(slot); });
}

// A slot whose call has stalled holds a pass only when the pass waits for stalled calls.
bool HelperMountProber::HoldsThePass(const SlotState& slot) const {
  if (!slot.asked || !slot.waiting || slot.helper == kNoHelper) return false;
  const Helper& helper = *helpers_[Index(slot.helper)];
  return limits_.waitForStalledCalls || helper.stalledSlot != static_cast<int>(&slot - slots_.data());
}

bool HelperMountProber::AnyAskedInFlight() const {
  return std::any_of(slots_.begin(), slots_.end(), [&](const SlotState& slot) { return HoldsThePass(slot); });
}

bool HelperMountProber::AnyAwaitingClaim() const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [&](const SlotState& slot) { return slot.claimBusy && IsSendable(slot); });
}

void HelperMountProber::StartHelper() { IdleHelper(); }

std::size_t HelperMountProber::WorkingHelpers() const {
  return static_cast<std::size_t>(std::count_if(helpers_.begin(), helpers_.end(), [](const auto& helper) {
    return helper && helper->stalledSlot < 0 && helper->heldSlot < 0;
  }));
}

// An idle helper to send to: one that serves, or a fresh one while the caps allow; kNoHelper when
// every helper is busy or none may be started now.
int HelperMountProber::IdleHelper() {
  for (std::size_t i = 0; i < helpers_.size(); ++i)
    if (helpers_[i] && !helpers_[i]->busy) return static_cast<int>(i);
  if (!MayStart()) return kNoHelper;
  for (std::size_t i = 0; i < helpers_.size(); ++i) {
    if (helpers_[i]) continue;
    int error = 0;
    auto started = ProbeHelperProcess::Start(helperPath_, &error);
    if (!started) {
      NoteStartFailed("cannot start the probe helper " + (helperPath_.empty() ? "(its path is unknown)" : helperPath_) +
                          ": " + std::strerror(error),
                      limits_.restartBackoffLimit);
      return kNoHelper;
    }
    helpers_[i].emplace(std::move(*started));
    return static_cast<int>(i);
  }
  return kNoHelper;
}

// Working helpers and those left behind frozen stay within the cap, and so do all helper
// processes of this run; helpers stuck on a mount known dead (one per mount) count only there.
bool HelperMountProber::MayStart() {
  const std::size_t working = WorkingHelpers();
  if (working >= kHelperCount) return false;
  const auto frozen = static_cast<std::size_t>(
      std::count_if(leftBehind_.begin(), leftBehind_.end(), [](const LeftBehind& left) { return !left.stuckKey; }));
  if (frozen + working >= limits_.maxLeftBehind) return false;
  const auto processes =
      leftBehind_.size() + static_cast<std::size_t>(std::count_if(helpers_.begin(), helpers_.end(),
                                                                  [](const auto& h) { return h.has_value(); }));
  if (processes >= limits_.maxHelperProcesses) {
    limitFailure_ = std::to_string(processes) +
                    " probe helpers are stuck on mounts that do not answer; no more are started until one ends";
    return false;
  }
  limitFailure_.clear();
  return failedStarts_ == 0 || clock_->Now() >= nextStartAt_;
}

// Spaces the next start out: the pause doubles with each failure in a row, up to the limit.
void HelperMountProber::NoteStartFailed(std::string reason, std::chrono::milliseconds backoffLimit) {
  ++failedStarts_;
  const int doublings = std::min(failedStarts_ - 1, 16);
  nextStartAt_ =
      clock_->Now() + std::min<std::chrono::milliseconds>(kFirstRestartPause * (1 << doublings), backoffLimit);
  if (!reason.empty()) startFailure_ = std::move(reason);
}

// A helper that ends before it answers is started in vain; from the second in a row on, no helper
// counts as able to start.
void HelperMountProber::NoteEndedEarly() {
  NoteStartFailed(
      failedStarts_ + 1 >= kEarlyEndsToReport ? "the probe helper " + helperPath_ + " ends before it answers" : "",
      limits_.restartBackoffLimit);
}

// A helper that breaks the protocol is not ours as built, or not working: a broken installation.
void HelperMountProber::NoteBroken(int index, const std::string& what, bool atOnce) {
  const bool report = atOnce || failedStarts_ + 1 >= kEarlyEndsToReport;
  NoteStartFailed(report ? "the probe helper " + helperPath_ + " " + what : std::string(), limits_.brokenBackoffLimit);
  LeaveHelperBehind(index, std::nullopt);
}

// Sends the requests waiting for a helper, as many as a message holds (the rest go to the next
// idle helper): local mounts, then network mounts, then those that were slow, so that the others'
// answers are not held back by them. A mount that cannot be claimed now waits.
bool HelperMountProber::SendBatch(int index) {
  Helper& helper = *helpers_[Index(index)];
  ++serial_;
  BeginRequests(message_, {serial_, static_cast<std::uint32_t>(limits_.stallLimit.count())});
  helper.count = 0;
  helper.done = 0;
  helper.stalledSlot = -1;
  helper.heldSlot = -1;
  const auto now = clock_->Now();
  for (const int rank : {0, 1, 2}) {
    for (std::size_t i = 0; i < slots_.size() && helper.count < kProbeSlots; ++i) {
      SlotState& slot = slots_[i];
      if ((slot.slow ? 2 : slot.network ? 1 : 0) != rank || !IsSendable(slot) || !ClaimToSend(slot)) continue;
      AddRequest(message_, helper.count, slot.request);
      slot.helper = index;
      slot.sentAt = now;
      helper.order[Index(helper.count++)] = static_cast<int>(i);
    }
  }
  if (helper.count == 0) return true;  // every mount waits for another run's probe
  helper.busy = true;
  helper.serial = serial_;
  helper.pass = pass_;
  helper.heardAt = now;
  return helper.process.Send(message_);
}

// Claims the slot's mount against other runs; false when it is not to be sent now.
bool HelperMountProber::ClaimToSend(SlotState& slot) {
  slot.claimBusy = false;
  if (!claims_ || slot.claimed || !slot.claimable || slot.request.mountId == 0) return true;
  switch (claims_->TryClaim(slot.request.mountId, scratch_)) {
    case ProbeClaims::Claim::kClaimed:
      slot.claimed = true;
      return true;
    case ProbeClaims::Claim::kBusy:
      slot.claimBusy = true;
      return false;
    case ProbeClaims::Claim::kStuck:
      slot.stuckElsewhere = true;
      return false;
    case ProbeClaims::Claim::kAnswered:
      // Another run's probe under way when this one looked has answered: its figures are as fresh.
      std::swap(slot.result, scratch_);
      slot.hasResult = true;
      slot.resultAt = clock_->Now();
      slot.waiting = false;
      return false;
  }
  return false;
}

void HelperMountProber::ReleaseClaim(SlotState& slot) {
  if (!slot.claimed) return;
  slot.claimed = false;
  if (claims_) claims_->Release(slot.request.mountId);
}

// The mounts queued in the helper's batch from the position on are asked again elsewhere.
void HelperMountProber::ReleaseQueuedBehind(int index, int from) {
  const Helper& helper = *helpers_[Index(index)];
  for (int queued = from; queued < helper.count; ++queued) {
    SlotState& slot = slots_[Index(helper.order[Index(queued)])];
    if (slot.helper == index) slot.helper = kNoHelper;
  }
}

// A helper still on a batch from an earlier pass keeps only the mount it works on; the mounts
// queued behind it are asked again elsewhere.
void HelperMountProber::ReleaseBehindSlowMounts() {
  for (std::size_t i = 0; i < helpers_.size(); ++i) {
    if (!helpers_[i] || !helpers_[i]->busy || helpers_[i]->pass == pass_) continue;
    Helper& helper = *helpers_[i];
    if (helper.done < helper.count) slots_[Index(helper.order[Index(helper.done)])].slow = true;
    ReleaseQueuedBehind(static_cast<int>(i), helper.done + 1);
  }
}

// Takes what the helpers have sent; notices helpers that have gone. What is taken now came after
// the latest look, which is how old its figures are at most.
void HelperMountProber::CollectAll() {
  cameAfter_ = std::exchange(lookedAt_, clock_->Now());
  for (std::size_t i = 0; i < helpers_.size(); ++i)
    if (helpers_[i]) Receive(static_cast<int>(i));
}

// Takes every message that has come (a busy helper reports in parts).
void HelperMountProber::Receive(int index) {
  while (helpers_[Index(index)]) {
    std::size_t size = 0;
    switch (helpers_[Index(index)]->process.TryReceive({received_.data(), received_.size()}, size)) {
      case ProbeHelperProcess::Received::kNothing:
        return;
      case ProbeHelperProcess::Received::kEnded:
        if (!helpers_[Index(index)]->answered) NoteEndedEarly();
        LeaveHelperBehind(index, std::nullopt);
        return;
      case ProbeHelperProcess::Received::kOversized:
        NoteBroken(index, "sends messages that are not its answers (too long)", true);
        return;
      case ProbeHelperProcess::Received::kMessage:
        TakeAnswer(index, size);
        break;
    }
  }
}

void HelperMountProber::TakeAnswer(int index, std::size_t size) {
  Helper& helper = *helpers_[Index(index)];
  ProbeMessageReader reader(std::string_view(received_.data(), size));
  ProbeAnswerHeader header;
  if (!helper.busy || !reader.ReadHeader(header) || header.serial != helper.serial) {
    NoteBroken(index, "sends messages that are not its answers", true);
    return;
  }
  int place = 0;  // the request's place in the batch
  while (reader.ReadAnswer(place, scratch_)) {
    if (place >= helper.count) continue;  // not of this batch
    if (place == helper.done) ++helper.done;
    const int answered = helper.order[Index(place)];
    SlotState& slot = slots_[Index(answered)];
    if (slot.helper != index) continue;  // asked elsewhere by now, or the slot has another mount
    std::swap(slot.result, scratch_);
    slot.hasResult = true;
    slot.resultAt = std::max(slot.sentAt, cameAfter_);
    slot.waiting = false;
    slot.helper = kNoHelper;
    slot.slow = helper.pass != pass_;
    // A run that found the mount claimed waits for this answer: only a late one can have met such a run.
    if (slot.claimed && claims_ && lookedAt_ - slot.sentAt >= kClaimRetry)
      claims_->Share(slot.request.mountId, slot.result);
    ReleaseClaim(slot);
  }
  if (reader.Broken()) {
    NoteBroken(index, "sends messages that are not its answers", true);
    return;
  }
  helper.answered = true;
  helper.heardAt = clock_->Now();
  failedStarts_ = 0;
  startFailure_.clear();
  if (helper.stalledSlot >= 0 &&
      (helper.done >= helper.count || helper.order[Index(helper.done)] != helper.stalledSlot)) {
    helper.stalledSlot = -1;  // the stalled call came back
    ++stuckGeneration_;
  }
  if (helper.heldSlot >= 0 && (helper.done >= helper.count || helper.order[Index(helper.done)] != helper.heldSlot))
    helper.heldSlot = -1;  // the held call came back
  if (header.stalledSlot >= 0) {
    TakeStall(index, header.stalledSlot);
  } else if (!header.complete) {
    HandOnBehindHeldCall(index);
  } else {
    helper.busy = false;
    for (auto& slot : slots_)
      if (slot.helper == index) slot.helper = kNoHelper;
  }
}

// A call past the stall limit (the request at that place in the batch): its mount is not
// answering for now, the mounts queued behind it go elsewhere, and the call goes on.
void HelperMountProber::TakeStall(int index, int place) {
  Helper& helper = *helpers_[Index(index)];
  if (helper.done >= helper.count || place != helper.done) {
    NoteBroken(index, "sends messages that are not its answers", true);
    return;
  }
  const int stalled = helper.order[Index(place)];
  SlotState& slot = slots_[Index(stalled)];
  if (slot.helper != index) {
    // Busy on a mount asked elsewhere by now: of no more use.
    LeaveHelperBehind(index, std::nullopt);
    return;
  }
  helper.stalledSlot = stalled;
  helper.stalledAt = clock_->Now();
  slot.slow = true;
  ReleaseQueuedBehind(index, helper.done + 1);
  ++stuckGeneration_;
}

// A report of a batch still under way: its current call is out. Where surveys hand on, the mounts
// queued behind that call go to another helper now, and the helper keeps only that mount.
void HelperMountProber::HandOnBehindHeldCall(int index) {
  Helper& helper = *helpers_[Index(index)];
  if (!limits_.handOnBehindHeldCalls || helper.heldSlot >= 0 || helper.done >= helper.count) return;
  const int held = helper.order[Index(helper.done)];
  if (slots_[Index(held)].helper != index) return;  // asked elsewhere by now
  helper.heldSlot = held;
  handedOn_ = handedOn_ || helper.done + 1 < helper.count;  // mounts were queued behind it
  ReleaseQueuedBehind(index, helper.done + 1);
}

// Kills the helper and keeps its id until it has ended; what it was asked goes to the next one.
void HelperMountProber::LeaveHelperBehind(int index, std::optional<std::uint64_t> stuckKey) {
  std::optional<Helper>& helper = helpers_[Index(index)];
  if (helper->stalledSlot >= 0) ++stuckGeneration_;
  for (auto& slot : slots_) {
    if (slot.helper != index) continue;
    slot.helper = kNoHelper;
    if (slot.key == stuckKey) slot.slow = true;
  }
  const pid_t pid = helper->process.Abandon();
  helper.reset();
  if (!ReapIfEnded(pid)) {
    leftBehind_.push_back({pid, stuckKey});
    if (stuckKey) ++stuckGeneration_;
  }
}

void HelperMountProber::ReapLeftBehind() {
  std::erase_if(leftBehind_, [&](const LeftBehind& left) {
    if (!ReapIfEnded(left.pid)) return false;
    if (left.stuckKey) ++stuckGeneration_;
    return true;
  });
}

}  // namespace quarvelin
