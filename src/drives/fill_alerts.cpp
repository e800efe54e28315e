#include "drives/fill_alerts.h"

namespace quarvelin {

bool FillAlerts::Judge(std::string_view key, const FillForecast& forecast, std::uint64_t total,
                       std::uint64_t available) {
  if (forecast.state == FillState::kTooLittleHistory) return false;
  auto found = told_.find(key);
  const bool told = found != told_.end() && found->second;
  const bool soon = forecast.fullInSeconds && *forecast.fullInSeconds <= kWarnWithinSeconds;
  const bool scarce = total > 0 && available * 100 < total * kAvailableBelowPercent;
  if (!told) {
    if (!soon || !scarce) return false;
    if (found == told_.end()) found = told_.emplace(std::string(key), false).first;
    found->second = true;
    return true;
  }
  if (!forecast.fullInSeconds || *forecast.fullInSeconds > kRearmBeyondSeconds) found->second = false;
  return false;
}

std::string FillAlertSummary(std::string_view driveName, std::int64_t fullInSeconds) {
  std::string text(driveName);
  return text + " will be full in about " + AboutDuration(fullInSeconds);
}

}  // namespace quarvelin
