#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "linux/probe_helper_process.h"
#include "platform/drive_usage.h"

namespace quarvelin {

// A drive's scan run by the scan helper (quarvelin-scan): started with posix_spawn as the probe
// helpers are, talked to over a sequenced-packet socket, killed when the scan is destroyed. A
// call on the drive that has not come back within the stall limit ends the scan as stalled; the
// helper still answers for what it read before.
class HelperUsageScan final : public DriveUsageScan {
 public:
  static constexpr std::chrono::milliseconds kDefaultStallLimit{3000};
  // Most entries of one listing.
  static constexpr std::uint32_t kListingLimit = 100;

  // nullptr with the reason when the helper cannot be started.
  static std::unique_ptr<HelperUsageScan> Start(const std::string& helper, const std::string& mountPoint,
                                                std::chrono::milliseconds stallLimit, std::string& failure);

  // Kills the helper and reaps it, waiting a moment for it to end unless a drive that stopped
  // answering holds it; one that has not ended is reaped at a later scan's start or end.
  ~HelperUsageScan() override;

  int EventFd() const override { return helper_.Fd(); }
  bool Update() override;
  const ScanProgress& Progress() const override { return progress_; }
  void Watch(std::uint32_t folder) override;
  void Unwatch(std::uint32_t folder) override;
  const UsageListing* Listing(std::uint32_t folder) const override;
  void Stop() override;

  pid_t HelperPid() const { return helper_.Pid(); }

 private:
  explicit HelperUsageScan(ProbeHelperProcess helper) : helper_(std::move(helper)) {}
  void AskListing(std::uint32_t folder);
  void HelperGone();

  ProbeHelperProcess helper_;
  bool gone_ = false;
  ScanProgress progress_;
  std::set<std::uint32_t> watched_;
  std::map<std::uint32_t, UsageListing> listings_;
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
