/*
 * Remembers for each drive key since when its forecasts have said "soon" and when the user was
 * last told, and judges every new forecast against both.
 */
#include "drives/fill_alerts.h"

namespace quarvelin {

bool FillAlerts::Judge(std::string_view key, const FillForecast& forecast, std::uint64_t total,
                       std::uint64_t available) {
  if (forecast.state == FillState::kTooLittleHistory) return false;
  auto found = drives_.find(key);
  if (found == drives_.end()) found = drives_.emplace(std::string(key), DriveState{}).first;
  DriveState& drive = found->second;
  const std::int64_t now = forecast.madeAt;
  const bool soon = forecast.fullInSeconds && *forecast.fullInSeconds <= kWarnWithinSeconds;
  if (!soon)
    drive.soonSince.reset();
  else if (!drive.soonSince)
    drive.soonSince = now;
  // Between one and three days a forecast is neither soon nor far: the hour starts over, but
  // toldAt stays.
  const bool far = !forecast.fullInSeconds || *forecast.fullInSeconds > kRearmBeyondSeconds;
  if (drive.toldAt && (far || now - *drive.toldAt >= kRearmAfterSeconds)) drive.toldAt.reset();
  const bool scarce = total > 0 && available * 100 < total * kAvailableBelowPercent;
  // soon is tested before soonSince is read, which is empty otherwise. 39 of 100 bytes available
  // is scarce, 40 is not.
  if (drive.toldAt || !soon || !scarce || now - *drive.soonSince < kSoonForSeconds) return false;
  drive.toldAt = now;
  return true;
}

std::string FillAlertSummary(std::string_view driveName, std::int64_t fullInSeconds) {
  std::string text(driveName);
  return text + " will be full in about " + AboutDuration(fullInSeconds);
}

}  // namespace quarvelin
