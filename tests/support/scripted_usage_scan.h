#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/drive_usage.h"

namespace quarvelin::testing {

// A scan whose progress and listings the test sets; a folder's listing is seen once it is watched.
class ScriptedUsageScan : public DriveUsageScan {
 public:
  ScanProgress progress;
  std::map<std::uint32_t, UsageListing> listings;                                 // from the first entry on
  std::map<std::pair<std::uint32_t, std::uint32_t>, UsageListing> laterListings;  // folder, from
  std::set<std::uint32_t> watched;
  std::set<std::pair<std::uint32_t, std::uint32_t>> watchedLater;
  bool alive = true;
  int stops = 0;
  bool* destroyed = nullptr;  // set true when the scan is destroyed

  ~ScriptedUsageScan() override {
    if (destroyed != nullptr) *destroyed = true;
  }
  int EventFd() const override { return -1; }
  bool Update() override { return alive; }
  const ScanProgress& Progress() const override { return progress; }
  void Watch(std::uint32_t folder, std::uint32_t from = 0) override {
    if (from == 0) watched.insert(folder);
    if (from != 0) watchedLater.insert({folder, from});
  }
  void Unwatch(std::uint32_t folder, std::uint32_t from = 0) override {
    if (from == 0) watched.erase(folder);
    if (from != 0) watchedLater.erase({folder, from});
  }
  const UsageListing* Listing(std::uint32_t folder, std::uint32_t from = 0) const override {
    if (from != 0) {
      const auto found = laterListings.find({folder, from});
      return watchedLater.contains({folder, from}) && found != laterListings.end() ? &found->second : nullptr;
    }
    const auto found = listings.find(folder);
    return watched.contains(folder) && found != listings.end() ? &found->second : nullptr;
  }
  void Stop() override {
    ++stops;
    if (progress.Running()) progress.state = ScanProgress::State::kStopped;
  }
};

// Hands out scans made by the test's function and remembers the mount points asked for.
class ScriptedUsageScanner : public DriveUsageScanner {
 public:
  std::function<std::unique_ptr<ScriptedUsageScan>()> make = [] { return std::make_unique<ScriptedUsageScan>(); };
  std::vector<std::string> started;
  ScriptedUsageScan* last = nullptr;
  std::string failure;  // when set, every start fails with it

  std::unique_ptr<DriveUsageScan> Start(const std::string& mountPoint, std::string& why) override {
    started.push_back(mountPoint);
    if (!failure.empty()) {
      why = failure;
      return nullptr;
    }
    std::unique_ptr<ScriptedUsageScan> scan = make();
    last = scan.get();
    return scan;
  }
};

// An entry of a listing.
inline UsageEntry Entry(UsageEntryKind kind, std::string name, std::uint64_t bytes, std::uint64_t files,
                        std::uint32_t id = 0, std::uint8_t flags = 0) {
  return UsageEntry{kind, flags, id, {bytes, bytes, files}, std::move(name)};
}

}  // namespace quarvelin::testing
