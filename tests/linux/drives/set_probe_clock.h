#pragma once

// A probe clock that a test sets, so that the scheduler's decisions (stalled calls given up,
// unreachable mounts, figures too old, pauses between restarts, silent helpers) come at the time
// the test moves it to, however fast the machine is.

#include <poll.h>

#include <chrono>
#include <span>
#include <thread>

#include "linux/probe_clock.h"

namespace quarvelin::testing {

// Its time moves only when the test moves it, or when the scheduler waits and nothing comes: a
// wait that no helper's message ends within the real bound passes at once to its end. The helpers'
// messages come in real time, and a working helper reports at least every quarter second, so the
// bound only decides how long a test waits for a helper that says nothing (stopped or broken).
class SetProbeClock final : public ProbeClock {
 public:
  explicit SetProbeClock(std::chrono::milliseconds realBound = std::chrono::seconds(10)) : realBound_(realBound) {}

  TimePoint Now() override { return now_; }
  void WaitUntil(std::span<pollfd> waits, TimePoint until) override {
    const bool due = until <= now_;
    if (!waits.empty() && poll(waits.data(), waits.size(), due ? 0 : static_cast<int>(realBound_.count())) != 0) return;
    if (!due) now_ = until;
  }

  void Advance(std::chrono::milliseconds time) { now_ += time; }
  // How long a wait lasts in real time when nothing comes.
  void BoundRealWaits(std::chrono::milliseconds realBound) { realBound_ = realBound; }

 private:
  std::chrono::milliseconds realBound_;
  TimePoint now_{std::chrono::hours(24)};
};

// How long a test waits in real time for what a helper does in real time (an answer, its end).
inline constexpr auto kRealDeadline = std::chrono::seconds(30);

// Whether the condition came true before the real deadline; asks again every 10 ms.
template <typename Condition>
bool WithinRealDeadline(Condition condition) {
  const auto giveUpAt = std::chrono::steady_clock::now() + kRealDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= giveUpAt) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace quarvelin::testing
