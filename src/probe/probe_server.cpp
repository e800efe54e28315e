#include "probe/probe_server.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "probe/probe_messages.h"

namespace quarvelin {
namespace {

using Clock = std::chrono::steady_clock;

struct Batch {
  ProbeRequestHeader header;
  int count = 0;
  std::array<int, kProbeSlots> slots{};
  std::array<MountProbeRequest, kProbeSlots> requests;
  std::array<MountProbeResult, kProbeSlots> results;
};

// What the serving thread and the probe thread share. The probe thread holds a reference of its
// own, so that when it is left inside a stuck call the serving side can end without it.
struct Shared {
  explicit Shared(ProbeFunction function) : probe(function) {}

  const ProbeFunction probe;
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable done;
  Batch batch;
  bool queued = false;
  int finished = 0;  // probes of the batch that came back
  bool running = false;
  bool quit = false;
  ProbeProgress progress{0};
};

void RunProbes(const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->work.wait(lock, [&] { return shared->queued || shared->quit; });
    if (shared->quit) return;
    shared->queued = false;
    Batch& batch = shared->batch;
    for (int i = 0; i < batch.count && !shared->quit; ++i) {
      lock.unlock();
      const auto index = static_cast<std::size_t>(i);
      shared->probe(batch.requests[index], batch.results[index], &shared->progress);
      shared->progress.fetch_add(1, std::memory_order_relaxed);
      lock.lock();
      shared->finished = i + 1;
    }
    shared->running = false;
    shared->done.notify_all();
  }
}

bool ReadBatch(std::string_view message, Batch& batch) {
  ProbeMessageReader reader(message);
  if (!reader.ReadHeader(batch.header)) return false;
  batch.count = 0;
  int slot = 0;
  while (batch.count < kProbeSlots && reader.ReadRequest(slot, batch.requests[static_cast<std::size_t>(batch.count)])) {
    batch.slots[static_cast<std::size_t>(batch.count)] = slot;
    ++batch.count;
  }
  return !reader.Broken();
}

// Waits until the batch is done or a call has made no progress for the stall limit. Returns how
// many probes came back.
int AwaitBatch(Shared& shared, std::chrono::milliseconds stallLimit) {
  const auto tick = std::max(std::chrono::milliseconds(5), stallLimit / 4);
  std::unique_lock lock(shared.mutex);
  std::uint32_t seen = shared.progress.load(std::memory_order_relaxed);
  auto lastChange = Clock::now();
  while (!shared.done.wait_for(lock, tick, [&] { return !shared.running; })) {
    const std::uint32_t now = shared.progress.load(std::memory_order_relaxed);
    if (now != seen) {
      seen = now;
      lastChange = Clock::now();
    } else if (Clock::now() - lastChange >= stallLimit) {
      shared.quit = true;  // the probe thread stops once its call comes back, if ever
      break;
    }
  }
  return shared.finished;
}

bool SendAll(int socket, const std::string& message) {
  for (;;) {
    if (send(socket, message.data(), message.size(), MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

ServeEnd ServeProbes(int socket, ProbeFunction probe) {
  auto shared = std::make_shared<Shared>(probe);
  std::thread worker([shared] { RunProbes(shared); });
  std::string received(kProbeMessageCapacity, '\0');
  std::string answer;
  ServeEnd end = ServeEnd::kClosed;
  for (;;) {
    const ssize_t size = recv(socket, received.data(), received.size(), MSG_TRUNC);
    if (size < 0 && errno == EINTR) continue;
    if (size == 0) break;
    if (size < 0 || static_cast<std::size_t>(size) > received.size()) {
      end = ServeEnd::kBroken;
      break;
    }
    {
      const std::lock_guard lock(shared->mutex);
      if (!ReadBatch(std::string_view(received.data(), static_cast<std::size_t>(size)), shared->batch)) {
        end = ServeEnd::kBroken;
        break;
      }
      shared->finished = 0;
      shared->queued = true;
      shared->running = true;
    }
    shared->work.notify_one();
    const Batch& batch = shared->batch;
    const int finished = AwaitBatch(*shared, std::chrono::milliseconds(batch.header.stallLimitMs));
    const bool stuck = finished < batch.count;
    BeginAnswers(answer, {batch.header.serial, stuck ? batch.slots[static_cast<std::size_t>(finished)] : -1});
    for (int i = 0; i < finished; ++i)
      AddAnswer(answer, batch.slots[static_cast<std::size_t>(i)], batch.results[static_cast<std::size_t>(i)]);
    if (!SendAll(socket, answer)) end = ServeEnd::kBroken;
    if (stuck) {
      worker.detach();
      return ServeEnd::kStuck;
    }
    if (end != ServeEnd::kClosed) break;
  }
  {
    const std::lock_guard lock(shared->mutex);
    shared->quit = true;
  }
  shared->work.notify_one();
  worker.join();
  return end;
}

}  // namespace quarvelin
