#pragma once

#include <poll.h>

#include <chrono>
#include <span>

namespace quarvelin {

// The time the probe helpers' scheduler decides by (the pass's end, stalled and silent helpers,
// unreachable mounts, the age of figures, pauses between restarts), and its waits for the helpers'
// messages, which end at a time of that clock. The program keeps the steady clock; a test sets
// the time, so that no decision depends on how fast its machine is.
class ProbeClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~ProbeClock() = default;
  virtual TimePoint Now() = 0;
  // Waits until one of the descriptors is readable (its revents say so) or the clock reaches
  // until; a signal may end the wait early.
  virtual void WaitUntil(std::span<pollfd> waits, TimePoint until) = 0;
};

// The steady clock; a wait is one poll() until the time.
class SteadyProbeClock final : public ProbeClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void WaitUntil(std::span<pollfd> waits, TimePoint until) override;
  // The one instance the program uses.
  static SteadyProbeClock& Instance();
};

}  // namespace quarvelin
