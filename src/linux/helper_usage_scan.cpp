#include "linux/helper_usage_scan.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "scan/scan_messages.h"

namespace quarvelin {
namespace {

// Larger than any message the helper sends (listings are bounded).
constexpr std::size_t kMostAnswerBytes = 256 * 1024;
// How long the end waits for a killed helper to be gone, so that it does not stay a zombie.
constexpr auto kReapLimit = std::chrono::milliseconds(20);

// Helpers killed with their scans that had not ended yet (one held by a dead drive ends only when
// the drive lets it go): reaped later, so that none stays a zombie.
std::mutex leftBehindMutex;
std::vector<pid_t> leftBehind;

void ReapLeftBehind() {
  std::lock_guard lock(leftBehindMutex);
  std::erase_if(leftBehind, [](pid_t pid) { return ReapIfEnded(pid); });
}

}  // namespace

HelperUsageScan::~HelperUsageScan() {
  // A killed helper dies at once unless a drive that stopped answering holds it: that one is not
  // waited for.
  const bool held = progress_.state == ScanProgress::State::kStalled;
  const pid_t pid = helper_.Abandon();
  if (!(held ? ReapIfEnded(pid) : ReapWithin(pid, kReapLimit))) {
    std::lock_guard lock(leftBehindMutex);
    leftBehind.push_back(pid);
  }
  ReapLeftBehind();
}

std::unique_ptr<HelperUsageScan> HelperUsageScan::Start(const std::string& helper, const std::string& mountPoint,
                                                        std::chrono::milliseconds stallLimit, std::string& failure) {
  ReapLeftBehind();
  int error = 0;
  std::optional<ProbeHelperProcess> process = ProbeHelperProcess::Start(helper, &error);
  if (!process) {
    failure = "cannot start the scan helper '" + helper + "': " + std::strerror(error);
    return nullptr;
  }
  ScanRequest start;
  start.type = ScanRequestType::kStart;
  start.stallMilliseconds = static_cast<std::uint32_t>(stallLimit.count());
  start.root = mountPoint;
  if (!process->Send(EncodeScanRequest(start))) {
    failure = "the scan helper '" + helper + "' ended at once";
    return nullptr;
  }
  std::unique_ptr<HelperUsageScan> scan(new HelperUsageScan(std::move(*process)));
  scan->buffer_.resize(kMostAnswerBytes);
  return scan;
}

bool HelperUsageScan::Update() {
  while (!gone_) {
    std::size_t size = 0;
    const auto received = helper_.TryReceive(buffer_, size);
    if (received == ProbeHelperProcess::Received::kNothing) break;
    ScanAnswer answer;
    if (received == ProbeHelperProcess::Received::kEnded ||
        !DecodeScanAnswer(std::string_view(buffer_.data(), size), answer)) {
      HelperGone();
      break;
    }
    if (answer.type == ScanAnswerType::kProgress) {
      const bool wasRunning = progress_.Running();
      progress_ = std::move(answer.progress);
      // Fresh listings of what is watched, with every progress and once more at the end.
      if (wasRunning)
        for (const std::uint32_t folder : watched_) AskListing(folder);
    } else if (watched_.contains(answer.folder)) {
      listings_[answer.folder] = {std::move(answer.self), std::move(answer.entries)};
    }
  }
  return !gone_;
}

void HelperUsageScan::HelperGone() {
  gone_ = true;
  // A helper that ended without saying the scan had ended leaves it cut short.
  if (progress_.Running()) progress_.state = ScanProgress::State::kStalled;
}

void HelperUsageScan::AskListing(std::uint32_t folder) {
  ScanRequest request;
  request.type = ScanRequestType::kListing;
  request.folder = folder;
  request.limit = kListingLimit;
  if (!helper_.Send(EncodeScanRequest(request))) HelperGone();
}

void HelperUsageScan::Watch(std::uint32_t folder) {
  if (watched_.insert(folder).second && !gone_) AskListing(folder);
}

void HelperUsageScan::Unwatch(std::uint32_t folder) {
  watched_.erase(folder);
  listings_.erase(folder);
}

const UsageListing* HelperUsageScan::Listing(std::uint32_t folder) const {
  const auto found = listings_.find(folder);
  return found == listings_.end() ? nullptr : &found->second;
}

void HelperUsageScan::Stop() {
  if (gone_) return;
  ScanRequest request;
  request.type = ScanRequestType::kStop;
  if (!helper_.Send(EncodeScanRequest(request))) HelperGone();
}

}  // namespace quarvelin
