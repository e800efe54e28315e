#include "scan/scan_server.h"

#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "scan/scan_messages.h"
#include "scan/tree_scan.h"

namespace quarvelin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProgressPeriod = std::chrono::milliseconds(250);
constexpr std::uint32_t kLeastStallMilliseconds = 100;
constexpr std::size_t kMostRequestBytes = 64 * 1024;
// The workers are held for at most about a tenth of the time by the adding up of the tree.
constexpr int kSnapshotCostShare = 10;

bool Send(int socket, const std::string& message) {
  for (;;) {
    if (send(socket, message.data(), message.size(), MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

enum class Got { kRequest, kClosed, kBroken };

Got Receive(int socket, std::string& buffer, ScanRequest& request) {
  buffer.resize(kMostRequestBytes);
  for (;;) {
    const ssize_t got = recv(socket, buffer.data(), buffer.size(), MSG_TRUNC);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) return Got::kClosed;
    if (got < 0 || static_cast<std::size_t>(got) > buffer.size()) return Got::kBroken;
    buffer.resize(static_cast<std::size_t>(got));
    return DecodeScanRequest(buffer, request) ? Got::kRequest : Got::kBroken;
  }
}

// One scan and the conversation about it.
class Session {
 public:
  Session(int socket, const ScanRequest& start)
      : socket_(socket),
        stallLimit_(std::max(start.stallMilliseconds, kLeastStallMilliseconds)),
        scan_({start.root, start.threads, 0}) {}

  ScanServeEnd Serve() {
    std::string buffer;
    auto nextProgress = Clock::now() + kProgressPeriod;
    for (;;) {
      std::array<pollfd, 2> watched{{{socket_, POLLIN, 0}, {scan_.EndedFd(), POLLIN, 0}}};
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextProgress - Clock::now());
      const int timeout = ended_ ? -1 : static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
      const int ready = poll(watched.data(), ended_ ? 1 : 2, timeout);
      if (ready < 0 && errno != EINTR) return ScanServeEnd::kBroken;
      if (!ended_ && Clock::now() >= nextProgress) {
        nextProgress += kProgressPeriod;
        if (!Tick()) return ScanServeEnd::kBroken;
      }
      if (!ended_ && ready > 0 && (watched[1].revents & POLLIN) != 0 && !Tick()) return ScanServeEnd::kBroken;
      if (ready > 0 && watched[0].revents != 0) {
        ScanRequest request;
        const Got got = Receive(socket_, buffer, request);
        if (got == Got::kClosed) return stalled_ ? ScanServeEnd::kStuck : ScanServeEnd::kClosed;
        if (got == Got::kBroken || !Answer(request)) return stalled_ ? ScanServeEnd::kStuck : ScanServeEnd::kBroken;
      }
    }
  }

  // A scan that stalled cannot be taken down (a worker is held in the kernel).
  bool Stalled() const { return stalled_; }
  TreeScan& Scan() { return scan_; }

 private:
  // Looks for a stall, adds up what was read and sends the progress; the last time once the scan
  // has ended.
  bool Tick() {
    ScanProgress progress = scan_.Progress();
    if (progress.Running()) {
      if (const std::optional<std::uint32_t> stuck = scan_.FindStall(stallLimit_)) {
        stalledPath_ = scan_.PathOf(*stuck);
        stalled_ = true;
        progress = scan_.Progress();
      }
    }
    // Adding up a huge tree takes a while with the workers held: then it is done less often.
    const auto now = Clock::now();
    if (!progress.Running() || now - lastSnapshot_ >= snapshotCost_ * kSnapshotCostShare) {
      scan_.TakeSnapshot();
      lastSnapshot_ = Clock::now();
      snapshotCost_ = lastSnapshot_ - now;
    }
    if (!progress.Running()) ended_ = true;
    progress.stalledPath = stalledPath_;
    return Send(socket_, EncodeProgress(progress));
  }

  bool Answer(const ScanRequest& request) {
    switch (request.type) {
      case ScanRequestType::kStop:
        scan_.Stop();
        return true;
      case ScanRequestType::kListing: {
        const std::size_t limit = std::min(std::max<std::uint32_t>(request.limit, 1), kMostListingEntries);
        UsageEntry self = request.folder == TreeScan::kRootId ? scan_.RootEntry() : UsageEntry{};
        const std::vector<UsageEntry> entries =
            scan_.Listing(request.folder, request.from, limit, kMostListingNameBytes);
        return Send(socket_, EncodeListing(request.folder, request.from, self, entries));
      }
      case ScanRequestType::kStart:
        return true;  // one scan per helper; a second start is ignored
    }
    return true;
  }

  const int socket_;
  const std::chrono::milliseconds stallLimit_;
  TreeScan scan_;
  bool ended_ = false;
  bool stalled_ = false;
  Clock::time_point lastSnapshot_;
  Clock::duration snapshotCost_{};
  std::string stalledPath_;
};

}  // namespace

ScanServeEnd ServeScan(int socket) {
  std::string buffer;
  ScanRequest start;
  for (;;) {
    const Got got = Receive(socket, buffer, start);
    if (got == Got::kClosed) return ScanServeEnd::kClosed;
    if (got == Got::kBroken) return ScanServeEnd::kBroken;
    if (start.type == ScanRequestType::kStart) break;
  }
  // Never destroyed when stalled: the process ends with _exit (see scan_main.cpp).
  static std::optional<Session> session;
  session.emplace(socket, start);
  const ScanServeEnd end = session->Serve();
  if (session->Stalled()) return ScanServeEnd::kStuck;
  session.reset();
  return end;
}

}  // namespace quarvelin
