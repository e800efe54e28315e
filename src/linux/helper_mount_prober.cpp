#include "linux/helper_mount_prober.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace quarvelin {
namespace {

// How long the end waits for an idle helper to be gone after its kill, so it is not left a zombie.
constexpr int kIdleReapTries = 20;
constexpr auto kIdleReapPause = std::chrono::milliseconds(1);
// The first pause before a helper is started again after one failed; it doubles with each failure.
constexpr auto kFirstRestartPause = std::chrono::milliseconds(50);
// Helpers in a row that end before answering, after which no helper counts as able to start.
constexpr int kEarlyEndsToReport = 2;

}  // namespace

HelperMountProber::HelperMountProber(std::string helperPath, ProbeLimits limits)
    : helperPath_(std::move(helperPath)), limits_(limits) {
  leftBehind_.reserve(limits_.maxLeftBehind + kHelperCount);
}

HelperMountProber::~HelperMountProber() {
  for (auto& helper : helpers_) {
    if (!helper) continue;
    const bool idle = !helper->busy;
    const pid_t pid = helper->process.Abandon();
    helper.reset();
    // An idle helper dies at once; a busy one may be inside a stuck call and is not waited for.
    for (int tries = 0; idle && tries < kIdleReapTries && !ReapIfEnded(pid); ++tries)
      std::this_thread::sleep_for(kIdleReapPause);
    if (!idle) ReapIfEnded(pid);
  }
  ReapLeftBehind();
}

void HelperMountProber::BeginPass() {
  ++pass_;
  ReapLeftBehind();
  CollectAll();
  ReleaseBehindSlowMounts();
  for (auto& slot : slots_) slot.asked = false;
  deadline_ = Clock::now() + (firstPass_ ? limits_.firstPassWait : limits_.passBudget);
  firstPass_ = false;
}

void HelperMountProber::Ask(int slot, std::uint64_t key, const MountProbeRequest& request, bool stuckElsewhere) {
  SlotState& state = slots_[Index(slot)];
  if (state.key != key) {
    state = SlotState{};
    state.key = key;
  }
  state.asked = true;
  state.stuckElsewhere = stuckElsewhere;
  if (!state.waiting) {
    state.waiting = true;
    state.silentSince = Clock::now();
  }
  if (state.helper != kNoHelper) return;  // a helper still works on it
  state.request.target.assign(request.target);
  state.request.mountId = request.mountId;
  state.request.namesDevice.assign(request.namesDevice);
}

void HelperMountProber::Exchange() {
  for (;;) {
    CollectAll();
    const auto now = Clock::now();
    for (std::size_t i = 0; i < helpers_.size(); ++i) {
      if (helpers_[i] && helpers_[i]->busy && now - helpers_[i]->heardAt > limits_.silenceLimit)
        LeaveHelperBehind(static_cast<int>(i), std::nullopt);  // frozen as a whole
    }
    if (HasRequestToSend()) {
      const int index = IdleHelper();
      if (index != kNoHelper && !SendBatch(index)) {
        LeaveHelperBehind(index, std::nullopt);
        continue;
      }
    }
    if (!AnyAskedInFlight()) {
      // A helper that ended before answering is tried again within a first pass's long wait.
      if (!HasRequestToSend() || !startFailure_.empty() || failedStarts_ == 0 || nextStartAt_ >= deadline_) {
        KeepAnIdleHelper();
        return;
      }
      if (!WaitForAnswers(nextStartAt_)) return;
      continue;
    }
    if (Clock::now() >= deadline_) {
      KeepAnIdleHelper();
      return;
    }
    if (!WaitForAnswers(deadline_)) return;
  }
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
bool HelperMountProber::WaitForAnswers(Clock::time_point until) const {
  std::array<pollfd, kHelperCount + 1> waits{};
  nfds_t count = 0;
  for (const auto& helper : helpers_) {
    if (!helper || !helper->busy) continue;
    waits[count++] = {helper->process.Fd(), POLLIN, 0};
    until = std::min(until, helper->heardAt + limits_.silenceLimit + std::chrono::milliseconds(1));
  }
  const nfds_t interrupt = count;
  if (interruptFd_ >= 0) waits[count++] = {interruptFd_, POLLIN, 0};
  const auto time = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  poll(waits.data(), count, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, time.count())));
  return interruptFd_ < 0 || (waits[interrupt].revents & POLLIN) == 0;
}

HelperMountProber::Status HelperMountProber::StatusOf(int slot) const {
  const SlotState& state = slots_[Index(slot)];
  if (state.stuckElsewhere) return Status::kUnreachable;
  // No helper can be started (or each ends before answering): nothing will answer.
  if (state.waiting && !startFailure_.empty()) return Status::kUnreachable;
  if (state.waiting && Clock::now() - state.silentSince > limits_.unreachableAfter) return Status::kUnreachable;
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
  return stuck;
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

bool HelperMountProber::AnyAskedInFlight() const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [](const SlotState& slot) { return slot.asked && slot.waiting && slot.helper != kNoHelper; });
}

void HelperMountProber::StartHelper() { IdleHelper(); }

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
                      ": " + std::strerror(error));
      return kNoHelper;
    }
    helpers_[i].emplace(std::move(*started));
    return static_cast<int>(i);
  }
  return kNoHelper;
}

// Any helper may get stuck and be left behind: those left behind and those working stay within the cap.
bool HelperMountProber::MayStart() const {
  const auto working =
      std::count_if(helpers_.begin(), helpers_.end(), [](const auto& helper) { return helper.has_value(); });
  if (leftBehind_.size() + static_cast<std::size_t>(working) >= limits_.maxLeftBehind) return false;
  return failedStarts_ == 0 || Clock::now() >= nextStartAt_;
}

// Spaces the next start out: the pause doubles with each failure in a row, up to the limit.
void HelperMountProber::NoteStartFailed(std::string reason) {
  ++failedStarts_;
  const int doublings = std::min(failedStarts_ - 1, 16);
  nextStartAt_ = Clock::now() + std::min<std::chrono::milliseconds>(kFirstRestartPause * (1 << doublings),
                                                                    limits_.restartBackoffLimit);
  if (!reason.empty()) startFailure_ = std::move(reason);
}

// Sends every request waiting for a helper; those of mounts that were slow go last, so that
// the others' answers are not held back by them.
bool HelperMountProber::SendBatch(int index) {
  Helper& helper = *helpers_[Index(index)];
  ++serial_;
  BeginRequests(message_, {serial_, static_cast<std::uint32_t>(limits_.stallLimit.count())});
  helper.count = 0;
  helper.done = 0;
  for (const bool slow : {false, true}) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      SlotState& slot = slots_[i];
      if (slot.slow != slow || !IsSendable(slot)) continue;
      AddRequest(message_, static_cast<int>(i), slot.request);
      slot.helper = index;
      helper.order[Index(helper.count++)] = static_cast<std::int8_t>(i);
    }
  }
  helper.busy = true;
  helper.serial = serial_;
  helper.pass = pass_;
  helper.heardAt = Clock::now();
  return helper.process.Send(message_);
}

// A helper still on a batch from an earlier pass keeps only the mount it works on; the mounts
// queued behind it are asked again elsewhere.
void HelperMountProber::ReleaseBehindSlowMounts() {
  for (std::size_t i = 0; i < helpers_.size(); ++i) {
    if (!helpers_[i] || !helpers_[i]->busy || helpers_[i]->pass == pass_) continue;
    Helper& helper = *helpers_[i];
    if (helper.done < helper.count) slots_[Index(helper.order[Index(helper.done)])].slow = true;
    for (int queued = helper.done + 1; queued < helper.count; ++queued) {
      SlotState& slot = slots_[Index(helper.order[Index(queued)])];
      if (slot.helper == static_cast<int>(i)) slot.helper = kNoHelper;
    }
  }
}

// Takes what the helpers have sent; notices helpers that have gone.
void HelperMountProber::CollectAll() {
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
        if (!helpers_[Index(index)]->answered) {
          NoteStartFailed(failedStarts_ + 1 >= kEarlyEndsToReport
                              ? "the probe helper " + helperPath_ + " ends before it answers"
                              : std::string());
        }
        LeaveHelperBehind(index, std::nullopt);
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
    LeaveHelperBehind(index, std::nullopt);
    return;
  }
  helper.answered = true;
  helper.heardAt = Clock::now();
  failedStarts_ = 0;
  startFailure_.clear();
  int answered = 0;
  while (reader.ReadAnswer(answered, scratch_)) {
    if (helper.done < helper.count && helper.order[Index(helper.done)] == answered) ++helper.done;
    SlotState& slot = slots_[Index(answered)];
    if (slot.helper != index) continue;  // asked elsewhere by now, or the slot has another mount
    std::swap(slot.result, scratch_);
    slot.hasResult = true;
    slot.waiting = false;
    slot.helper = kNoHelper;
    slot.slow = helper.pass != pass_;
  }
  if (reader.Broken()) {
    LeaveHelperBehind(index, std::nullopt);
  } else if (header.stuckSlot >= 0) {
    const SlotState& stuck = slots_[Index(header.stuckSlot)];
    LeaveHelperBehind(index, stuck.helper == index ? std::optional(stuck.key) : std::nullopt);
  } else if (header.complete) {
    helper.busy = false;
    for (auto& slot : slots_)
      if (slot.helper == index) slot.helper = kNoHelper;
  }
}

// Kills the helper and keeps its id until it has ended; what it was asked goes to the next one.
void HelperMountProber::LeaveHelperBehind(int index, std::optional<std::uint64_t> stuckKey) {
  std::optional<Helper>& helper = helpers_[Index(index)];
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
