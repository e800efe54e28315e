#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/drive_system.h"
#include "platform/linux/mount_probe.h"

namespace quarvelin {

// Runs mount probes on a worker thread and waits for each at most the time limit, so that no
// mount can hold the caller.
//
// A survey queues the probes of all its mounts at once; the worker runs them back to back and
// the caller collects each result when it needs it, so a survey costs one wake-up of the worker
// rather than one per mount. A probe that does not answer in time leaves its worker behind,
// blocked in the kernel; the probes queued behind it move to a new worker. The mount counts as
// stuck until the worker left behind comes back; while it is stuck, its probes are refused at
// once, without a new wait and without a new thread. So at most one thread ever waits on a stuck
// mount, and in the normal case one worker serves every probe.
class TimedMountProber {
 public:
  using ProbeFunction = void (*)(const MountProbeRequest&, MountProbeResult&);
  static constexpr int kSlots = static_cast<int>(kDriveLetterCount);  // one per drive letter

  explicit TimedMountProber(std::chrono::milliseconds timeLimit, ProbeFunction probe = &ProbeMount);
  ~TimedMountProber();
  TimedMountProber(const TimedMountProber&) = delete;
  TimedMountProber& operator=(const TimedMountProber&) = delete;

  // Queues the probe of the mount with this key in a slot (0..25), behind those already queued.
  // False, and nothing queued, while an earlier probe of the same mount is stuck.
  bool Queue(int slot, std::uint64_t mountKey, const MountProbeRequest& request);
  // Lets the worker run what is queued.
  void Start();
  // Waits at most the time limit for the slot's probe. True with its result when it answered.
  bool Await(int slot, MountProbeResult& result);

  bool IsStuck(std::uint64_t mountKey);
  // Workers left behind, still blocked on a mount.
  std::size_t StuckCount();

 private:
  struct Worker;
  struct StuckMount {
    std::uint64_t key;
    std::shared_ptr<Worker> worker;
  };
  void ForgetAnsweredStuckMounts();
  Worker* ReadyWorker();
  bool WaitForRunningProbe(std::unique_lock<std::mutex>& lock, Worker& worker, int slot);
  void LeaveWorkerBehind(std::unique_lock<std::mutex>& lock);

  std::chrono::milliseconds timeLimit_;
  ProbeFunction probe_;
  std::shared_ptr<Worker> worker_;
  std::thread thread_;
  std::vector<StuckMount> stuck_;
};

}  // namespace quarvelin
