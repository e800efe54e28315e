/*
 * Answers history requests within the call itself and files each result under a new ticket, to be
 * picked up by a later Take call. The free functions do the work on the history; the class adds
 * the ticket counter and the store of answers. Forecasts and series draw on the same counter,
 * which starts at 1, so a ticket number stands for one request.
 */
#include "drives/local_history_keeper.h"

#include <utility>

#include "drives/history_summary.h"

namespace quarvelin {

std::vector<FillForecast> RecordAndForecast(DriveHistory& history, std::span<const DriveSpace> drives) {
  // Stored first, so that the forecasts read next can take in the new samples.
  history.Record(drives);
  return ForecastDrives(history, drives);
}

std::vector<FillForecast> ForecastDrives(DriveHistory& history, std::span<const DriveSpace> drives) {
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
  // Taken after both reads, so that a change they make to the status is the one reported.
  series.status = history.Status();
  return series;
}

std::uint64_t LocalHistoryKeeper::Record(std::span<const DriveSpace> drives) {
  answers_.PutForecasts(++lastTicket_, RecordAndForecast(history_, drives));
  return lastTicket_;
}

std::uint64_t LocalHistoryKeeper::AskForecasts(std::span<const DriveSpace> drives) {
  answers_.PutForecasts(++lastTicket_, ForecastDrives(history_, drives));
  return lastTicket_;
}

std::uint64_t LocalHistoryKeeper::AskSeries(std::string_view key, std::int64_t span) {
  ++lastTicket_;
  answers_.PutSeries(lastTicket_, ReadSeries(history_, key, span), SIZE_MAX);
  return lastTicket_;
}

bool LocalHistoryKeeper::TakeForecasts(std::uint64_t& ticket, std::vector<FillForecast>& forecasts) {
  return answers_.TakeForecasts(ticket, forecasts);
}

bool LocalHistoryKeeper::TakeSeries(std::uint64_t ticket, HistorySeries& series) {
  return answers_.TakeSeries(ticket, series);
}

}  // namespace quarvelin
