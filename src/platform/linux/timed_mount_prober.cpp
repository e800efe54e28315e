#include "platform/linux/timed_mount_prober.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <utility>

namespace quarvelin {

// What the caller and one worker thread share. The worker thread holds a reference of its own,
// so a worker left behind on a stuck mount never touches the prober.
struct TimedMountProber::Worker {
  enum class State { kIdle, kQueued, kRunning, kDone };
  struct Job {
    State state = State::kIdle;
    std::uint64_t key = 0;
    MountProbeRequest request;
    MountProbeResult result;
  };

  explicit Worker(ProbeFunction probeFunction) : probe(probeFunction) {}

  void Push(int slot) {
    pending[(head + count) % kSlots] = slot;
    ++count;
  }
  int Pop() {
    const int slot = pending[head];
    head = (head + 1) % kSlots;
    --count;
    return slot;
  }

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return count > 0 || quit; });
      if (quit) return;
      running = Pop();
      Job& job = jobs[static_cast<std::size_t>(running)];
      job.state = State::kRunning;
      lock.unlock();
      probe(job.request, job.result);
      lock.lock();
      job.state = State::kDone;
      running = -1;
      done.notify_all();
      if (leftBehind) return;
    }
  }

  const ProbeFunction probe;
  std::mutex mutex;
  std::condition_variable work;  // the worker waits here for probes
  std::condition_variable done;  // the caller waits here for results
  std::array<Job, kSlots> jobs;
  std::array<int, kSlots> pending{};  // queued slots, a ring; each slot at most once
  std::size_t head = 0;
  std::size_t count = 0;
  int running = -1;         // the slot being probed, or -1
  bool leftBehind = false;  // the caller gave up on it: end after the current probe
  bool quit = false;
};

TimedMountProber::TimedMountProber(std::chrono::milliseconds timeLimit, ProbeFunction probe)
    : timeLimit_(timeLimit), probe_(probe) {}

TimedMountProber::~TimedMountProber() {
  if (!thread_.joinable()) return;
  bool busy = false;
  {
    const std::lock_guard lock(worker_->mutex);
    worker_->quit = true;
    busy = worker_->running >= 0;
  }
  worker_->work.notify_all();
  // A worker inside a probe nobody waited for may be blocked on a mount: it is not waited for.
  if (busy) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool TimedMountProber::Queue(int slot, std::uint64_t mountKey, const MountProbeRequest& request) {
  if (slot < 0 || slot >= kSlots || IsStuck(mountKey)) return false;
  Worker* worker = ReadyWorker();
  if (!worker) return false;
  std::unique_lock lock(worker->mutex);
  // A probe of this slot still running from an earlier survey is waited for first.
  if (worker->jobs[static_cast<std::size_t>(slot)].state == Worker::State::kRunning &&
      !WaitForRunningProbe(lock, *worker, slot)) {
    if (IsStuck(mountKey)) return false;
    worker = ReadyWorker();
    if (!worker) return false;
    lock = std::unique_lock(worker->mutex);
  }
  auto& job = worker->jobs[static_cast<std::size_t>(slot)];
  if (job.state != Worker::State::kQueued) worker->Push(slot);
  job.state = Worker::State::kQueued;
  job.key = mountKey;
  job.request.target.assign(request.target);
  job.request.mountId = request.mountId;
  job.request.namesDevice.assign(request.namesDevice);
  return true;
}

void TimedMountProber::Start() {
  if (worker_) worker_->work.notify_one();
}

bool TimedMountProber::Await(int slot, MountProbeResult& result) {
  if (slot < 0 || slot >= kSlots) return false;
  Start();
  // A second round when the probe moved to a new worker because one before it got stuck.
  for (int round = 0; round < 2 && worker_; ++round) {
    Worker& worker = *worker_;
    std::unique_lock lock(worker.mutex);
    const auto& job = worker.jobs[static_cast<std::size_t>(slot)];
    if (job.state == Worker::State::kIdle) return false;
    if (worker.done.wait_for(lock, timeLimit_, [&] { return job.state == Worker::State::kDone; })) {
      result = job.result;
      return true;
    }
    // Not even started: the worker did not get to run at all. Nothing is stuck.
    if (worker.running < 0) return false;
    const bool ownProbeStuck = worker.running == slot;
    LeaveWorkerBehind(lock);
    if (ownProbeStuck) return false;
    Start();
  }
  return false;
}

bool TimedMountProber::IsStuck(std::uint64_t mountKey) {
  ForgetAnsweredStuckMounts();
  return std::any_of(stuck_.begin(), stuck_.end(), [&](const StuckMount& stuck) { return stuck.key == mountKey; });
}

std::size_t TimedMountProber::StuckCount() {
  ForgetAnsweredStuckMounts();
  return stuck_.size();
}

void TimedMountProber::ForgetAnsweredStuckMounts() {
  std::erase_if(stuck_, [](const StuckMount& stuck) {
    const std::lock_guard lock(stuck.worker->mutex);
    return stuck.worker->running < 0;
  });
}

// The idle worker, started when there is none; nullptr when no thread can be started, which
// leaves the mount unanswered rather than asking it on the caller's thread.
TimedMountProber::Worker* TimedMountProber::ReadyWorker() {
  if (worker_) return worker_.get();
  try {
    auto worker = std::make_shared<Worker>(probe_);
    thread_ = std::thread([worker] { worker->Run(); });
    worker_ = std::move(worker);
  } catch (const std::exception&) {
    return nullptr;
  }
  return worker_.get();
}

// Waits for the slot's running probe; false when it did not come back in time (then the worker
// is left behind and the lock released).
bool TimedMountProber::WaitForRunningProbe(std::unique_lock<std::mutex>& lock, Worker& worker, int slot) {
  const auto& job = worker.jobs[static_cast<std::size_t>(slot)];
  if (worker.done.wait_for(lock, timeLimit_, [&] { return job.state != Worker::State::kRunning; })) return true;
  LeaveWorkerBehind(lock);
  return false;
}

// The current worker is blocked in its running probe: that mount is stuck. Everything else the
// worker holds (queued probes, results not yet collected) moves to a new worker. Releases lock.
void TimedMountProber::LeaveWorkerBehind(std::unique_lock<std::mutex>& lock) {
  std::shared_ptr<Worker> old = std::move(worker_);
  const int stuckSlot = old->running;
  old->leftBehind = true;
  std::array<int, kSlots> queued{};
  const std::size_t queuedCount = old->count;
  for (std::size_t i = 0; i < queuedCount; ++i) queued[i] = old->Pop();
  stuck_.push_back({old->jobs[static_cast<std::size_t>(stuckSlot)].key, old});
  lock.unlock();
  thread_.detach();

  // The old worker touches only its running job from now on; the other jobs are free to take.
  Worker* fresh = ReadyWorker();
  if (!fresh) return;
  const std::lock_guard freshLock(fresh->mutex);
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slot == stuckSlot) continue;
    fresh->jobs[static_cast<std::size_t>(slot)] = std::move(old->jobs[static_cast<std::size_t>(slot)]);
    old->jobs[static_cast<std::size_t>(slot)].state = Worker::State::kIdle;
  }
  for (std::size_t i = 0; i < queuedCount; ++i) fresh->Push(queued[i]);
}

}  // namespace quarvelin
