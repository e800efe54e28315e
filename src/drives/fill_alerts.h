#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "drives/fill_forecast.h"

namespace quarvelin {

// Decides when the user is told that a drive will soon be full: when its forecasts have said "full
// within a day" for a whole hour (by the history's clock, each forecast's madeAt) while less than 40 %
// of it is available. A drive is told about once, and again only two days later or after its
// forecast has gone beyond three days (or it stopped filling); a forecast without enough history
// changes nothing.
class FillAlerts {
 public:
  static constexpr std::int64_t kWarnWithinSeconds = 24 * 3600;
  static constexpr std::int64_t kSoonForSeconds = 3600;
  static constexpr std::int64_t kRearmAfterSeconds = 48 * 3600;
  static constexpr std::int64_t kRearmBeyondSeconds = 72 * 3600;
  static constexpr int kAvailableBelowPercent = 40;

  // One drive's latest forecast and space; true when the user should be told now.
  bool Judge(std::string_view key, const FillForecast& forecast, std::uint64_t total, std::uint64_t available);

 private:
  struct DriveState {
    std::optional<std::int64_t> soonSince;  // since when its forecasts have said "within a day"
    std::optional<std::int64_t> toldAt;
  };
  std::map<std::string, DriveState, std::less<>> drives_;
};

// "D: (/home) will be full in about 5 hours", the drive named as the drive list names it.
std::string FillAlertSummary(std::string_view driveName, std::int64_t fullInSeconds);

}  // namespace quarvelin
