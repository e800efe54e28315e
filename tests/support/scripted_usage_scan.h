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
  std::map<std::uint32_t, UsageListing> listings;
  std::set<std::uint32_t> watched;
  bool alive = true;
  int stops = 0;
  bool* destroyed = nullptr;  // set true when the scan is destroyed

  ~ScriptedUsageScan() override {
    if (destroyed != nullptr) *destroyed = true;
  }
  int EventFd() const override { return -1; }
  bool Update() override { return alive; }
  const ScanProgress& Progress() const override { return progress; }
  void Watch(std::uint32_t folder) override { watched.insert(folder); }
  void Unwatch(std::uint32_t folder) override { watched.erase(folder); }
  const UsageListing* Listing(std::uint32_t folder) const override {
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
