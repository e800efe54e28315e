#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_history.h"
#include "platform/history_keeper.h"

namespace quarvelin {

// Stores one sample of each drive at the history's clock, and gives each drive's forecast after it,
// in the same order.
std::vector<FillForecast> RecordAndForecast(DriveHistory& history, std::span<const DriveSpace> drives);
// Each drive's forecast at the history's clock, in the order given, without storing anything.
std::vector<FillForecast> ForecastDrives(DriveHistory& history, std::span<const DriveSpace> drives);

// A drive's samples over the last `span` seconds of the history's clock, and its forecast.
HistorySeries ReadSeries(DriveHistory& history, std::string_view key, std::int64_t span);

// A HistoryKeeper over a history in the same process, which answers at once: for a store that
// cannot hang (one in memory), and for the helper process that keeps the real one.
class LocalHistoryKeeper final : public HistoryKeeper {
 public:
  explicit LocalHistoryKeeper(DriveHistory& history) : history_(history) {}

  int EventFd() const override { return -1; }
  bool Waiting() const override { return false; }
  std::uint64_t Record(std::span<const DriveSpace> drives) override;
  std::uint64_t AskForecasts(std::span<const DriveSpace> drives) override;
  std::uint64_t AskSeries(std::string_view key, std::int64_t span) override;
  void Update() override {}
  bool TakeForecasts(std::uint64_t& ticket, std::vector<FillForecast>& forecasts) override;
  bool TakeSeries(std::uint64_t ticket, HistorySeries& series) override;
  std::string Status() const override { return history_.Status(); }
  std::string TakeNotice() override { return history_.TakeNotice(); }

 private:
  DriveHistory& history_;
  std::uint64_t lastTicket_ = 0;
  HistoryAnswers answers_;
};

}  // namespace quarvelin
