#include "linux/helper_usage_scan.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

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
constexpr std::chrono::seconds kSilenceCheckPeriod{1};

// Helpers killed with their scans that had not ended yet (one held by a dead drive ends only when
// the drive lets it go): reaped later, so that none stays a zombie.
std::mutex leftBehindMutex;
std::vector<pid_t> leftBehind;

void ReapLeftBehind() {
  std::lock_guard lock(leftBehindMutex);
  std::erase_if(leftBehind, [](pid_t pid) { return ReapIfEnded(pid); });
}

bool AddToEpoll(int epoll, int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

HelperUsageScan::HelperUsageScan(ProbeHelperProcess helper, std::string helperPath)
    : helper_(std::move(helper)),
      helperPath_(std::move(helperPath)),
      timer_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      events_(epoll_create1(EPOLL_CLOEXEC)),
      heardAt_(Clock::now()) {}

// A killed helper dies at once unless a drive that stopped answering holds it: that one is not
// waited for.
HelperUsageScan::~HelperUsageScan() {
  EndWithin(progress_.state == ScanProgress::State::kStalled ? std::chrono::milliseconds(0) : kReapLimit);
}

void HelperUsageScan::EndWithin(std::chrono::milliseconds limit) {
  if (ended_) return;
  ended_ = true;
  gone_ = true;
  const pid_t pid = helper_.Abandon();
  if (!(limit.count() > 0 ? ReapWithin(pid, limit) : ReapIfEnded(pid))) {
    std::lock_guard lock(leftBehindMutex);
    leftBehind.push_back(pid);
  }
  ReapLeftBehind();
}

bool HelperUsageScan::WatchEvents() {
  return timer_.get() >= 0 && events_.get() >= 0 && AddToEpoll(events_.get(), helper_.Fd()) &&
         AddToEpoll(events_.get(), timer_.get());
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
  std::unique_ptr<HelperUsageScan> scan(new HelperUsageScan(std::move(*process), helper));
  if (!scan->WatchEvents()) {
    failure = std::string("cannot wait for the scan helper: ") + std::strerror(errno);
    return nullptr;
  }
  scan->buffer_.resize(kMostAnswerBytes);
  scan->ArmSilenceCheck(true);
  return scan;
}

bool HelperUsageScan::Update() {
  std::uint64_t ticks = 0;
  [[maybe_unused]] const ssize_t read = ::read(timer_.get(), &ticks, sizeof ticks);
  while (!gone_) {
    std::size_t size = 0;
    const auto received = helper_.TryReceive(buffer_, size);
    if (received == ProbeHelperProcess::Received::kNothing) break;
    if (received == ProbeHelperProcess::Received::kEnded) {
      HelperFailed("ends before the scan is done");
      break;
    }
    ScanAnswer answer;
    if (received == ProbeHelperProcess::Received::kOversized ||
        !DecodeScanAnswer(std::string_view(buffer_.data(), size), answer)) {
      HelperFailed("sends messages that are not its answers");
      break;
    }
    heardAt_ = Clock::now();
    TakeAnswer(answer);
  }
  CheckSilence();
  return !gone_;
}

void HelperUsageScan::TakeAnswer(ScanAnswer& answer) {
  if (answer.type == ScanAnswerType::kProgress) {
    const bool wasRunning = progress_.Running();
    progress_ = std::move(answer.progress);
    // Fresh listings of what is watched, with every progress and once more at the end.
    if (wasRunning)
      for (const Page& page : watched_) AskListing(page);
    return;
  }
  if (listingsDue_ > 0) --listingsDue_;
  const Page page{answer.folder, answer.from};
  if (watched_.contains(page)) listings_[page] = {std::move(answer.self), std::move(answer.entries)};
}

// The helper reads the drive in threads of its own: its conversation never waits on the drive, so
// silence while something is due means it is broken. Nothing due, the timer rests.
void HelperUsageScan::CheckSilence() {
  if (gone_) return;
  const bool due = progress_.Running() || listingsDue_ > 0;
  if (due && Clock::now() - heardAt_ > kSilenceLimit) {
    HelperFailed("does not answer");
    return;
  }
  ArmSilenceCheck(due);
}

void HelperUsageScan::ArmSilenceCheck(bool armed) {
  if (armed == armed_) return;
  armed_ = armed;
  itimerspec period{};
  if (armed) period.it_interval.tv_sec = period.it_value.tv_sec = kSilenceCheckPeriod.count();
  timerfd_settime(timer_.get(), 0, &period, nullptr);
}

void HelperUsageScan::HelperFailed(const std::string& what) {
  gone_ = true;
  ArmSilenceCheck(false);
  progress_.state = ScanProgress::State::kHelperFailed;
  progress_.failure = "the scan helper " + helperPath_ + " " + what;
}

void HelperUsageScan::AskListing(Page page) {
  ScanRequest request;
  request.type = ScanRequestType::kListing;
  request.folder = page.first;
  request.from = page.second;
  request.limit = kListingLimit;
  if (!helper_.Send(EncodeScanRequest(request))) {
    HelperFailed("ends before the scan is done");
    return;
  }
  if (listingsDue_++ == 0) heardAt_ = Clock::now();
  ArmSilenceCheck(true);
}

void HelperUsageScan::Watch(std::uint32_t folder, std::uint32_t from) {
  if (watched_.insert({folder, from}).second && !gone_) AskListing({folder, from});
}

void HelperUsageScan::Unwatch(std::uint32_t folder, std::uint32_t from) {
  watched_.erase({folder, from});
  listings_.erase({folder, from});
}

const UsageListing* HelperUsageScan::Listing(std::uint32_t folder, std::uint32_t from) const {
  const auto found = listings_.find({folder, from});
  return found == listings_.end() ? nullptr : &found->second;
}

void HelperUsageScan::Stop() {
  if (gone_) return;
  ScanRequest request;
  request.type = ScanRequestType::kStop;
  if (!helper_.Send(EncodeScanRequest(request))) HelperFailed("ends before the scan is done");
}

}  // namespace quarvelin
