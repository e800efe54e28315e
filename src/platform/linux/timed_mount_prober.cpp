#include "platform/linux/timed_mount_prober.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace quarvelin {

// What the caller and one worker thread share. The worker thread holds a reference of its own,
// so a worker left behind on a stuck mount never touches the prober.
struct TimedMountProber::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  MountProbeRequest request;
  MountProbeResult result;
  bool hasRequest = false;
  bool answered = false;
  bool leftBehind = false;  // the caller gave up on it: end after the current probe
  bool quit = false;

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return hasRequest || quit; });
      if (quit) return;
      lock.unlock();
      ProbeMount(request, result);
      lock.lock();
      hasRequest = false;
      answered = true;
      wake.notify_all();
      if (leftBehind) return;
    }
  }
};

TimedMountProber::TimedMountProber(std::chrono::milliseconds timeLimit) : timeLimit_(timeLimit) {}

TimedMountProber::~TimedMountProber() {
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(worker_->mutex);
      worker_->quit = true;
    }
    worker_->wake.notify_all();
    thread_.join();
  }
  // Workers stuck in the kernel are detached; they end on their own when the kernel lets go.
}

bool TimedMountProber::Probe(std::uint64_t mountKey, const MountProbeRequest& request, MountProbeResult& result) {
  if (IsStuck(mountKey)) return false;
  Worker* ready = ReadyWorker();
  if (!ready) return false;
  Worker& worker = *ready;
  std::unique_lock lock(worker.mutex);
  worker.request.target = request.target;
  worker.request.mountId = request.mountId;
  worker.request.namesDevice = request.namesDevice;
  worker.hasRequest = true;
  worker.answered = false;
  worker.wake.notify_all();
  if (!worker.wake.wait_for(lock, timeLimit_, [&] { return worker.answered; })) {
    worker.leftBehind = true;
    lock.unlock();
    thread_.detach();
    stuck_.push_back({mountKey, std::move(worker_)});
    return false;
  }
  result = worker.result;
  return true;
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
    return stuck.worker->answered;
  });
}

// The idle worker, started when there is none; nullptr when no thread can be started, which
// leaves the mount unanswered rather than asking it on the caller's thread.
TimedMountProber::Worker* TimedMountProber::ReadyWorker() {
  if (worker_) return worker_.get();
  try {
    auto worker = std::make_shared<Worker>();
    thread_ = std::thread([worker] { worker->Run(); });
    worker_ = std::move(worker);
  } catch (const std::exception&) {
    return nullptr;
  }
  return worker_.get();
}

}  // namespace quarvelin
