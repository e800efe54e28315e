#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvelin {

// One reading of a drive's space at a moment (seconds since the Unix epoch).
struct SpaceSample {
  std::int64_t time = 0;
  std::uint64_t total = 0;
  std::uint64_t available = 0;  // available to unprivileged users
  // The file system's files (inodes) in all and free; 0 in all where it keeps no count.
  std::uint64_t files = 0;
  std::uint64_t filesFree = 0;
};

// One drive's space now, known by its history key (DriveHistoryKey in drives/drive_history_key.h).
struct DriveSpace {
  std::string key;
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  std::uint64_t files = 0;  // files (inodes) in all and free; 0 in all where not counted
  std::uint64_t filesFree = 0;
};

enum class FillState { kTooLittleHistory, kNotFilling, kFilling };

// When a drive will be full at the rate it has been filling lately (drives/fill_forecast.h makes it).
struct FillForecast {
  FillState state = FillState::kTooLittleHistory;
  // Bytes per day by which the available space shrinks (negative while it grows); set unless the
  // history is too short.
  std::optional<double> fillBytesPerDay;
  // Seconds until no space is available; set only while filling.
  std::optional<std::int64_t> fullInSeconds;
  // The history's clock when it was made (seconds since the Unix epoch).
  std::int64_t madeAt = 0;

  bool operator==(const FillForecast&) const = default;
};

// A store of every drive's space over time, kept across runs of the programs. Minute samples are
// kept for two days and folded into hourly ones kept for over a year. Faults never throw: the
// history pauses and says why in Status().
class DriveHistory {
 public:
  virtual ~DriveHistory() = default;

  // The store's clock, in seconds since the Unix epoch.
  virtual std::int64_t Now() const = 0;
  // Stores one sample of each drive at Now(); one sample per drive and minute, whoever writes.
  virtual void Record(std::span<const DriveSpace> drives) = 0;
  // The drive's samples from `since` on, oldest first: hourly ones where the minute ones are gone.
  virtual std::vector<SpaceSample> Samples(std::string_view key, std::int64_t since) = 0;
  // Empty while the history works; "unavailable: <reason>" while it is paused.
  virtual std::string Status() const = 0;
  // A message for the user about a change the history went through (paused, or a damaged file
  // moved aside and a new one started), handed out once; empty when there is nothing new to say.
  virtual std::string TakeNotice() = 0;
};

}  // namespace quarvelin
