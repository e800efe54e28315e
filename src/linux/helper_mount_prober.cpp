#include "linux/helper_mount_prober.h"

#include <poll.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace quarvelin {
namespace {

// Helpers started in one exchange at most: a helper that dies at once is not restarted in a loop.
constexpr int kStartsPerExchange = 2;
// How long the end waits for an idle helper to be gone after its kill, so it is not left a zombie.
constexpr int kIdleReapTries = 20;
constexpr auto kIdleReapPause = std::chrono::milliseconds(1);

}  // namespace

HelperMountProber::HelperMountProber(std::string helperPath, ProbeLimits limits)
    : helperPath_(std::move(helperPath)), limits_(limits) {
  leftBehind_.reserve(limits_.maxLeftBehind + 1);
}

HelperMountProber::~HelperMountProber() {
  if (helper_) {
    const bool idle = !outstanding_;
    const pid_t pid = helper_->Abandon();
    helper_.reset();
    // An idle helper dies at once; a busy one may be inside a stuck call and is not waited for.
    for (int tries = 0; idle && tries < kIdleReapTries && !ReapIfEnded(pid); ++tries)
      std::this_thread::sleep_for(kIdleReapPause);
    if (!idle) ReapIfEnded(pid);
  }
  ReapLeftBehind();
}

void HelperMountProber::BeginPass() {
  ReapLeftBehind();
  Collect();
  for (auto& slot : slots_) {
    slot.asked = false;
    slot.noHelper = false;
  }
  deadline_ = Clock::now() + (firstPass_ ? limits_.firstPassWait : limits_.passBudget);
  firstPass_ = false;
}

void HelperMountProber::Ask(int slot, std::uint64_t key, const MountProbeRequest& request) {
  SlotState& state = slots_[Index(slot)];
  if (state.key != key) {
    state = SlotState{};
    state.key = key;
  }
  state.asked = true;
  if (!state.waiting) {
    state.waiting = true;
    state.waitingSince = Clock::now();
  }
  if (state.sent) return;  // the helper still works on it
  state.request.target.assign(request.target);
  state.request.mountId = request.mountId;
  state.request.namesDevice.assign(request.namesDevice);
}

void HelperMountProber::Exchange() {
  int starts = 0;
  bool sent = false;
  for (;;) {
    Collect();
    if (!outstanding_ && HasRequestToSend()) {
      if (!EnsureHelper(starts)) {
        for (auto& slot : slots_)
          if (slot.asked && slot.waiting && !IsStuck(slot.key)) slot.noHelper = true;
        return;
      }
      if (!SendBatch()) {
        LeaveHelperBehind(std::nullopt);
        continue;
      }
      sent = true;
    }
    if (!outstanding_) {
      // A send notices an idle helper that has ended; with nothing to send, one look does.
      if (!sent && helper_) Receive();
      return;
    }
    const auto now = Clock::now();
    if (now - sentAt_ > limits_.silenceLimit) {
      LeaveHelperBehind(std::nullopt);
      continue;
    }
    if (now >= deadline_) return;
    if (!WaitForAnswer(std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now))) return;
  }
}

// Waits until the helper has something to read or the time is up; false when the wait is to end
// because the program is asked to end. A signal ends the wait early; the caller looks again.
bool HelperMountProber::WaitForAnswer(std::chrono::milliseconds time) const {
  std::array<pollfd, 2> waits{{{helper_->Fd(), POLLIN, 0}, {interruptFd_, POLLIN, 0}}};
  const nfds_t count = interruptFd_ >= 0 ? 2 : 1;
  poll(waits.data(), count, static_cast<int>(time.count()));
  return (waits[1].revents & POLLIN) == 0;
}

HelperMountProber::Status HelperMountProber::StatusOf(int slot) const {
  const SlotState& state = slots_[Index(slot)];
  if (state.noHelper) return Status::kUnreachable;
  if (state.waiting && Clock::now() - state.waitingSince > limits_.unreachableAfter) return Status::kUnreachable;
  return state.hasResult ? Status::kMeasured : Status::kWaiting;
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

bool HelperMountProber::IsStuck(std::uint64_t key) const {
  return std::any_of(leftBehind_.begin(), leftBehind_.end(),
                     [&](const LeftBehind& left) { return left.stuckKey == key; });
}

bool HelperMountProber::HasRequestToSend() const {
  return std::any_of(slots_.begin(), slots_.end(), [&](const SlotState& slot) {
    return slot.asked && slot.waiting && !slot.sent && !IsStuck(slot.key);
  });
}

// A helper to send to: the one serving, or a fresh one while the cap on helpers left behind allows.
void HelperMountProber::StartHelper() {
  int starts = 0;
  EnsureHelper(starts);
}

bool HelperMountProber::EnsureHelper(int& starts) {
  if (helper_) return true;
  ReapLeftBehind();
  if (starts >= kStartsPerExchange || leftBehind_.size() >= limits_.maxLeftBehind) return false;
  ++starts;
  auto started = ProbeHelperProcess::Start(helperPath_);
  if (started) helper_.emplace(std::move(*started));
  return helper_.has_value();
}

bool HelperMountProber::SendBatch() {
  ++serial_;
  BeginRequests(message_, {serial_, static_cast<std::uint32_t>(limits_.stallLimit.count())});
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    SlotState& slot = slots_[i];
    if (!slot.asked || !slot.waiting || slot.sent || IsStuck(slot.key)) continue;
    AddRequest(message_, static_cast<int>(i), slot.request);
    slot.sent = true;
  }
  outstanding_ = true;
  sentAt_ = Clock::now();
  return helper_->Send(message_);
}

// Takes the helper's answer to the batch that is out, when it has come.
void HelperMountProber::Collect() {
  if (helper_ && outstanding_) Receive();
}

// Takes a message when one has come; notices a helper that has gone.
void HelperMountProber::Receive() {
  std::size_t size = 0;
  switch (helper_->TryReceive({received_.data(), received_.size()}, size)) {
    case ProbeHelperProcess::Received::kNothing:
      return;
    case ProbeHelperProcess::Received::kEnded:
      LeaveHelperBehind(std::nullopt);
      return;
    case ProbeHelperProcess::Received::kMessage:
      TakeAnswer(size);
      return;
  }
}

void HelperMountProber::TakeAnswer(std::size_t size) {
  ProbeMessageReader reader(std::string_view(received_.data(), size));
  ProbeAnswerHeader header;
  if (!outstanding_ || !reader.ReadHeader(header) || header.serial != serial_) {
    LeaveHelperBehind(std::nullopt);
    return;
  }
  int index = 0;
  while (reader.ReadAnswer(index, scratch_)) {
    SlotState& slot = slots_[Index(index)];
    if (!slot.sent) continue;  // the slot has another mount by now
    std::swap(slot.result, scratch_);
    slot.hasResult = true;
    slot.waiting = false;
    slot.sent = false;
  }
  if (reader.Broken()) {
    LeaveHelperBehind(std::nullopt);
  } else if (header.stuckSlot >= 0) {
    const SlotState& stuck = slots_[Index(header.stuckSlot)];
    LeaveHelperBehind(stuck.sent ? std::optional(stuck.key) : std::nullopt);
  } else {
    outstanding_ = false;
    for (auto& slot : slots_) slot.sent = false;
  }
}

// Kills the helper and keeps its id until it has ended; what it was asked goes to the next one.
void HelperMountProber::LeaveHelperBehind(std::optional<std::uint64_t> stuckKey) {
  const pid_t pid = helper_->Abandon();
  helper_.reset();
  outstanding_ = false;
  for (auto& slot : slots_) slot.sent = false;
  if (!ReapIfEnded(pid)) leftBehind_.push_back({pid, stuckKey});
}

void HelperMountProber::ReapLeftBehind() {
  std::erase_if(leftBehind_, [](const LeftBehind& left) { return ReapIfEnded(left.pid); });
}

}  // namespace quarvelin
