#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/linux/mount_probe.h"

namespace quarvelin {

// Runs mount probes on a worker thread and waits for each at most the time limit, so that no
// mount can hold the caller. A probe that does not answer in time leaves its worker behind,
// blocked in the kernel; the mount counts as stuck until that worker comes back, and while it is
// stuck the mount is answered "no" at once, without a new wait and without a new thread. So at
// most one thread ever waits on a stuck mount. In the normal case one worker serves every probe.
class TimedMountProber {
 public:
  explicit TimedMountProber(std::chrono::milliseconds timeLimit);
  ~TimedMountProber();
  TimedMountProber(const TimedMountProber&) = delete;
  TimedMountProber& operator=(const TimedMountProber&) = delete;

  // True with the result when the probe of the mount with this key answered in time.
  bool Probe(std::uint64_t mountKey, const MountProbeRequest& request, MountProbeResult& result);

  bool IsStuck(std::uint64_t mountKey);
  // Workers still blocked on a mount.
  std::size_t StuckCount();

 private:
  struct Worker;
  struct StuckMount {
    std::uint64_t key;
    std::shared_ptr<Worker> worker;
  };
  void ForgetAnsweredStuckMounts();
  Worker* ReadyWorker();

  std::chrono::milliseconds timeLimit_;
  std::shared_ptr<Worker> worker_;
  std::thread thread_;
  std::vector<StuckMount> stuck_;
};

}  // namespace quarvelin
