#include "drives/local_history_keeper.h"

#include <utility>

#include "drives/history_summary.h"

namespace quarvelin {

std::vector<FillForecast> RecordAndForecast(DriveHistory& history, std::span<const DriveSpace> drives) {
  history.Record(drives);
  std::vector<FillForecast> forecasts;
  forecasts.reserve(drives.size());
  for (const DriveSpace& drive : drives) forecasts.push_back(ForecastOfDrive(history, drive.key));
  return forecasts;
}

HistorySeries ReadSeries(DriveHistory& history, std::string_view key, std::int64_t span) {
  HistorySeries series;
  series.now = history.Now();
  series.samples = history.Samples(key, series.now - span);
  series.forecast = ForecastOfDrive(history, std::string(key));
  series.status = history.Status();
  return series;
}

std::uint64_t LocalHistoryKeeper::Record(std::span<const DriveSpace> drives) {
  forecasts_ = RecordAndForecast(history_, drives);
  forecastTicket_ = ++lastTicket_;
  return forecastTicket_;
}

std::uint64_t LocalHistoryKeeper::AskSeries(std::string_view key, std::int64_t span) {
  series_[++lastTicket_] = ReadSeries(history_, key, span);
  return lastTicket_;
}

bool LocalHistoryKeeper::TakeForecasts(std::uint64_t& ticket, std::vector<FillForecast>& forecasts) {
  if (forecastTicket_ == 0) return false;
  ticket = std::exchange(forecastTicket_, 0);
  forecasts = std::move(forecasts_);
  forecasts_.clear();
  return true;
}

bool LocalHistoryKeeper::TakeSeries(std::uint64_t ticket, HistorySeries& series) {
  const auto found = series_.find(ticket);
  if (found == series_.end()) return false;
  series = std::move(found->second);
  series_.erase(found);
  return true;
}

}  // namespace quarvelin
