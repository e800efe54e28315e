/*
 * Keeps the samples of each drive under its key, stamped with a clock that stands still until the
 * test moves it. A test builds a past by changing the time between calls to Record or by filling
 * the map directly, and Samples then reads it back from a given time on.
 */
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/drive_history.h"

namespace quarvelin::testing {

// A drive history in memory with a clock the test sets: what the windows see of a scripted past.
class MemoryDriveHistory : public DriveHistory {
 public:
  std::int64_t Now() const override { return now; }
  void Record(std::span<const DriveSpace> drives) override {
    for (const DriveSpace& drive : drives) samples[drive.key].push_back({now, drive.total, drive.available});
  }
  std::vector<SpaceSample> Samples(std::string_view key, std::int64_t since) override {
    ++reads;
    std::vector<SpaceSample> found;
    // Uses find, so asking about an unknown drive gives an empty list and adds no key.
    if (const auto kept = samples.find(std::string(key)); kept != samples.end()) {
      std::copy_if(kept->second.begin(), kept->second.end(), std::back_inserter(found),
                   [&](const SpaceSample& sample) { return sample.time >= since; });
    }
    // Sorted here because a test may add samples in any order or set the clock back.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return found;
  }
  std::string Status() const override { return status; }
  // Hands the notice out once; the next call gets an empty string.
  std::string TakeNotice() override { return std::exchange(notice, {}); }

  std::int64_t now = 1'800'000'000;
  std::map<std::string, std::vector<SpaceSample>> samples;
  std::string status;
  std::string notice;
  int reads = 0;
};

}  // namespace quarvelin::testing
