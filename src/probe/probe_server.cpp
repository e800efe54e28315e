#include "probe/probe_server.h"

#include <sys/socket.h>

#include <algorithm>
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
// The watchdog's pace before the first batch names its stall limit.
constexpr std::uint32_t kFirstStallLimitMs = 1000;

struct Batch {
  ProbeRequestHeader header;
  int count = 0;
  std::array<int, kProbeSlots> slots{};
  std::array<MountProbeRequest, kProbeSlots> requests;
  std::array<MountProbeResult, kProbeSlots> results;
};

// What the serving thread and the watchdog share. The watchdog holds a reference of its own, so
// that the serving side can end while the watchdog still looks (and the other way round).
struct Shared {
  explicit Shared(int socketFd) : socket(socketFd) { batch.header.stallLimitMs = kFirstStallLimitMs; }

  const int socket;
  std::mutex mutex;
  std::condition_variable wake;  // ends the watchdog's sleep when serving ends
  Batch batch;
  std::uint32_t batches = 0;  // batches begun
  bool running = false;       // a batch is being probed
  int finished = 0;           // its probes that came back
  bool stuck = false;         // the watchdog answered for it: a call did not come back
  bool quit = false;
  ProbeProgress progress{0};
  std::string answer;
};

bool SendAll(int socket, const std::string& message) {
  for (;;) {
    if (send(socket, message.data(), message.size(), MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

// The answer with the probes that came back; the stuck slot, if any, and those after it have none.
void SendAnswer(Shared& shared, bool stuck) {
  const Batch& batch = shared.batch;
  const int stuckSlot = stuck ? batch.slots[static_cast<std::size_t>(shared.finished)] : -1;
  BeginAnswers(shared.answer, {batch.header.serial, stuckSlot});
  for (int i = 0; i < shared.finished; ++i)
    AddAnswer(shared.answer, batch.slots[static_cast<std::size_t>(i)], batch.results[static_cast<std::size_t>(i)]);
  SendAll(shared.socket, shared.answer);
}

// Looks at the running batch a few times per stall limit. When its calls have made no progress
// for the stall limit, answers for the serving thread, which is stuck inside a call, and ends.
void Watch(const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  std::uint32_t watched = 0;
  std::uint32_t seen = 0;
  auto lastChange = Clock::now();
  for (;;) {
    const auto stallLimit = std::chrono::milliseconds(shared->batch.header.stallLimitMs);
    const auto tick = std::max(std::chrono::milliseconds(5), stallLimit / 4);
    if (shared->wake.wait_for(lock, tick, [&] { return shared->quit; })) return;
    if (!shared->running) continue;
    const std::uint32_t progress = shared->progress.load(std::memory_order_relaxed);
    if (shared->batches != watched || progress != seen) {
      watched = shared->batches;
      seen = progress;
      lastChange = Clock::now();
    } else if (Clock::now() - lastChange >= stallLimit) {
      shared->stuck = true;
      SendAnswer(*shared, true);
      return;
    }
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

// Probes the batch; false when the watchdog found it stuck meanwhile.
bool RunBatch(Shared& shared, ProbeFunction probe) {
  Batch& batch = shared.batch;
  for (int i = 0; i < batch.count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    probe(batch.requests[index], batch.results[index], &shared.progress);
    shared.progress.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard lock(shared.mutex);
    if (shared.stuck) return false;
    shared.finished = i + 1;
  }
  const std::lock_guard lock(shared.mutex);
  shared.running = false;
  return !shared.stuck;
}

}  // namespace

ServeEnd ServeProbes(int socket, ProbeFunction probe) {
  auto shared = std::make_shared<Shared>(socket);
  std::thread watchdog([shared] { Watch(shared); });
  std::string received(kProbeMessageCapacity, '\0');
  ServeEnd end = ServeEnd::kClosed;
  for (;;) {
    const ssize_t size = recv(socket, received.data(), received.size(), MSG_TRUNC);
    if (size < 0 && errno == EINTR) continue;
    if (size == 0) break;
    {
      const std::lock_guard lock(shared->mutex);
      if (size < 0 || static_cast<std::size_t>(size) > received.size() ||
          !ReadBatch(std::string_view(received.data(), static_cast<std::size_t>(size)), shared->batch)) {
        end = ServeEnd::kBroken;
        break;
      }
      shared->finished = 0;
      shared->running = true;
      ++shared->batches;
    }
    if (!RunBatch(*shared, probe)) {
      watchdog.detach();
      return ServeEnd::kStuck;
    }
    // The batch is no longer running, so the watchdog leaves the socket alone.
    SendAnswer(*shared, false);
  }
  {
    const std::lock_guard lock(shared->mutex);
    shared->quit = true;
  }
  shared->wake.notify_one();
  watchdog.join();
  return end;
}

}  // namespace quarvelin
