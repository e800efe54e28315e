#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "linux/probe_helper_process.h"
#include "platform/drive_usage.h"

namespace quarvelin {

struct ScanAnswer;

// A drive's scan run by the scan helper (quarvelin-scan): started with posix_spawn as the probe
// helpers are, talked to over a sequenced-packet socket, killed when the scan is destroyed. A
// call on the drive that has not come back within the stall limit ends the scan as stalled; the
// helper still answers for what it read before. A helper that ends, sends what is no answer of
// ours, or says nothing for the silence limit while progress or a listing is due is broken (the
// helper never waits on the drive itself): the scan ends as kHelperFailed.
class HelperUsageScan final : public DriveUsageScan {
 public:
  static constexpr std::chrono::milliseconds kDefaultStallLimit{3000};
  // The helper sends its progress every 250 ms and answers a listing at once.
  static constexpr std::chrono::milliseconds kSilenceLimit{5000};
  // Most entries of one listing.
  static constexpr std::uint32_t kListingLimit = 1000;

  // nullptr with the reason when the helper cannot be started.
  static std::unique_ptr<HelperUsageScan> Start(const std::string& helper, const std::string& mountPoint,
                                                std::chrono::milliseconds stallLimit, std::string& failure);

  // Kills the helper and reaps it, waiting a moment for it to end unless a drive that stopped
  // answering holds it; one that has not ended is reaped at a later scan's start or end.
  ~HelperUsageScan() override;

  // Readable when the helper has sent something, and once a second while something is due.
  int EventFd() const override { return events_.get(); }
  bool Update() override;
  const ScanProgress& Progress() const override { return progress_; }
  void Watch(std::uint32_t folder, std::uint32_t from = 0) override;
  void Unwatch(std::uint32_t folder, std::uint32_t from = 0) override;
  const UsageListing* Listing(std::uint32_t folder, std::uint32_t from = 0) const override;
  void Stop() override;

  pid_t HelperPid() const { return helper_.Pid(); }
  // Ends the helper and waits for it to end, at most the limit (one held by a dead drive may never
  // end: it is then reaped later). Nothing more comes from the scan.
  void EndWithin(std::chrono::milliseconds limit);

 private:
  using Clock = std::chrono::steady_clock;
  HelperUsageScan(ProbeHelperProcess helper, std::string helperPath);
  bool WatchEvents();
  using Page = std::pair<std::uint32_t, std::uint32_t>;  // folder, from
  void AskListing(Page page);
  void TakeAnswer(ScanAnswer& answer);
  void CheckSilence();
  void ArmSilenceCheck(bool armed);
  void HelperFailed(const std::string& what);

  ProbeHelperProcess helper_;
  const std::string helperPath_;
  UniqueFd timer_;   // ticks once a second while an answer is due
  UniqueFd events_;  // epoll over the helper's socket and the timer
  bool armed_ = false;
  Clock::time_point heardAt_;
  std::size_t listingsDue_ = 0;
  bool gone_ = false;
  bool ended_ = false;  // the helper was ended
  ScanProgress progress_;
  std::set<Page> watched_;
  std::map<Page, UsageListing> listings_;
  std::vector<char> buffer_;
};

// Starts scans with the scan helper found beside the program.
class HelperUsageScanner final : public DriveUsageScanner {
 public:
  explicit HelperUsageScanner(std::string helper,
                              std::chrono::milliseconds stallLimit = HelperUsageScan::kDefaultStallLimit)
      : helper_(std::move(helper)), stallLimit_(stallLimit) {}
  std::unique_ptr<DriveUsageScan> Start(const std::string& mountPoint, std::string& failure) override {
    return HelperUsageScan::Start(helper_, mountPoint, stallLimit_, failure);
  }

 private:
  std::string helper_;
  std::chrono::milliseconds stallLimit_;
};

}  // namespace quarvelin
