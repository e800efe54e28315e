#include "probe/probe_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/unique_fd.h"
#include "probe/probe_messages.h"

namespace quarvelin {
namespace {

using Clock = std::chrono::steady_clock;

// A batch still running after this long reports what has come back, and again every period.
constexpr auto kFirstReport = std::chrono::milliseconds(20);
constexpr auto kReportPeriod = std::chrono::milliseconds(250);

// Sets the timer to fire once after the time; zero disarms it.
void Arm(int timer, std::chrono::nanoseconds time) {
  itimerspec setting{};
  setting.it_value.tv_sec = static_cast<time_t>(time.count() / 1000000000);
  setting.it_value.tv_nsec = static_cast<long>(time.count() % 1000000000);
  timerfd_settime(timer, 0, &setting, nullptr);
}

struct Batch {
  ProbeRequestHeader header;
  int count = 0;
  std::array<int, kProbeSlots> slots{};
  std::array<MountProbeRequest, kProbeSlots> requests;
  std::array<MountProbeResult, kProbeSlots> results;
};

// What the serving thread and the watchdog share. The watchdog holds a reference of its own, so
// that the serving side can end while the watchdog still looks (and the other way round). The
// watchdog sleeps on a timer that the serving thread sets for the stall limit when a batch
// starts, so a batch that comes back in time costs no wake-up of the watchdog.
struct Shared {
  explicit Shared(int socketFd)
      : socket(socketFd), timer(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}

  const int socket;
  const UniqueFd timer;
  std::mutex mutex;
  Batch batch;
  bool running = false;    // a batch is being probed
  int finished = 0;        // its probes that came back
  int reported = 0;        // of those, the ones already sent to the program
  bool stallTold = false;  // the current call's stall has been reported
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

enum class Report { kProgress, kStall, kComplete };

// Sends the answers that came back since the last report. A stall report names the slot whose
// call has not come back; its answer and those of the slots after it follow when it does.
void SendReport(Shared& shared, Report report) {
  const Batch& batch = shared.batch;
  const int stalledSlot = report == Report::kStall ? batch.slots[static_cast<std::size_t>(shared.finished)] : -1;
  BeginAnswers(shared.answer, {batch.header.serial, stalledSlot, report == Report::kComplete});
  for (int i = shared.reported; i < shared.finished; ++i)
    AddAnswer(shared.answer, batch.slots[static_cast<std::size_t>(i)], batch.results[static_cast<std::size_t>(i)]);
  shared.reported = shared.finished;
  SendAll(shared.socket, shared.answer);
}

// Wakes when a batch has run for the first report time, then every report period while it runs.
// Each time it reports the answers that came back so far (so a slow mount holds back no other
// mount's answer, and the program hears that this helper is alive). When no call has come back
// for the stall limit, it says so once for that call and goes on reporting.
void Watch(const std::shared_ptr<Shared>& shared) {
  pollfd timer{shared->timer.get(), POLLIN, 0};
  for (;;) {
    if (poll(&timer, 1, -1) < 0) continue;
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t got = read(shared->timer.get(), &expirations, sizeof expirations);
    const std::lock_guard lock(shared->mutex);
    if (shared->quit) return;
    if (!shared->running) continue;  // a late wake-up for a batch that came back
    const auto limit = std::chrono::milliseconds(shared->batch.header.stallLimitMs);
    const auto last = Clock::time_point(Clock::duration(shared->progress.load(std::memory_order_relaxed)));
    const auto quiet = Clock::now() - last;
    const bool stalled = quiet >= limit && !shared->stallTold;
    shared->stallTold = shared->stallTold || stalled;
    SendReport(*shared, stalled ? Report::kStall : Report::kProgress);
    const auto untilStall = shared->stallTold ? kReportPeriod : limit - quiet;
    Arm(shared->timer.get(), std::min<std::chrono::nanoseconds>(kReportPeriod, untilStall));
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

// Probes the batch, however long its calls take.
void RunBatch(Shared& shared, ProbeFunction probe) {
  Batch& batch = shared.batch;
  for (int i = 0; i < batch.count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    probe(batch.requests[index], batch.results[index], &shared.progress);
    NoteProgress(&shared.progress);
    const std::lock_guard lock(shared.mutex);
    shared.finished = i + 1;
    shared.stallTold = false;
  }
  const std::lock_guard lock(shared.mutex);
  shared.running = false;
  Arm(shared.timer.get(), std::chrono::nanoseconds(0));
}

}  // namespace

ServeEnd ServeProbes(int socket, ProbeFunction probe) {
  auto shared = std::make_shared<Shared>(socket);
  if (!shared->timer) return ServeEnd::kBroken;
  std::thread watchdog([shared] { Watch(shared); });
  ProbeMessageBuffer received;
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
      shared->reported = 0;
      shared->stallTold = false;
      shared->running = true;
      NoteProgress(&shared->progress);
      Arm(shared->timer.get(), std::min<std::chrono::nanoseconds>(
                                   kFirstReport, std::chrono::milliseconds(shared->batch.header.stallLimitMs)));
    }
    RunBatch(*shared, probe);
    // The batch is no longer running, so the watchdog leaves the socket alone.
    SendReport(*shared, Report::kComplete);
  }
  {
    const std::lock_guard lock(shared->mutex);
    shared->quit = true;
    Arm(shared->timer.get(), std::chrono::nanoseconds(1));  // wakes the watchdog to end
  }
  watchdog.join();
  return end;
}

}  // namespace quarvelin
