/*
 * Turns a point in time into one poll() timeout, rounded up so that 0.3 ms left waits 1 ms instead
 * of spinning at 0.
 */
#include "linux/probe_clock.h"

#include <algorithm>

namespace quarvelin {

void SteadyProbeClock::WaitUntil(std::span<pollfd> waits, TimePoint until) {
  const auto time = std::chrono::ceil<std::chrono::milliseconds>(until - Now());
  poll(waits.data(), waits.size(), static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, time.count())));
}

SteadyProbeClock& SteadyProbeClock::Instance() {
  static SteadyProbeClock clock;
  return clock;
}

}  // namespace quarvelin
