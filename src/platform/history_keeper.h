#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/drive_history.h"

namespace quarvelin {

// A drive's samples over a span and its forecast, as the history window shows them.
struct HistorySeries {
  std::int64_t now = 0;  // the history's clock when it was read
  std::vector<SpaceSample> samples;
  FillForecast forecast;
  std::string status;  // the history's Status() when it was read
};

// The drive history as the windows reach it. The store may lie on a drive that stops answering, so
// no call here waits for it: samples and questions are handed over, and the answers come with a
// later Update. A store that does not answer within a limit is given up and the history paused.
class HistoryKeeper {
 public:
  virtual ~HistoryKeeper() = default;

  // Readable when an answer may have come (for an event loop); -1 when there is nothing to watch.
  // It may change with every call.
  virtual int EventFd() const = 0;
  // True while an answer is awaited: the caller then calls Update at least every second, so a
  // store that stopped answering is given up in time.
  virtual bool Waiting() const = 0;
  // Hands over one sample of each drive, taken now. It is kept until stored, so none is lost while
  // the store is slow or away (up to a day of them). The drives' forecasts come with a later
  // Update, under the ticket returned.
  virtual std::uint64_t Record(std::span<const DriveSpace> drives) = 0;
  // Asks for the drives' forecasts alone (their keys are read, nothing is stored); they come as a
  // Record's do, under the ticket returned.
  virtual std::uint64_t AskForecasts(std::span<const DriveSpace> drives) = 0;
  // Asks for a drive's samples over the last `span` seconds and its forecast; the answer comes
  // under the ticket returned.
  virtual std::uint64_t AskSeries(std::string_view key, std::int64_t span) = 0;
  // Takes what has come, without waiting.
  virtual void Update() = 0;
  // The forecasts of the latest stored sample or question, one per drive in the order handed over,
  // and its ticket. False when none came since they were last taken.
  virtual bool TakeForecasts(std::uint64_t& ticket, std::vector<FillForecast>& forecasts) = 0;
  // The series asked under the ticket, once it came (taken once).
  virtual bool TakeSeries(std::uint64_t ticket, HistorySeries& series) = 0;
  // Empty while the history works; "unavailable: <reason>" while it is paused.
  virtual std::string Status() const = 0;
  // A message for the user about a change the history went through, handed out once; empty when
  // there is nothing new to say.
  virtual std::string TakeNotice() = 0;
};

// The answers a keeper has and has not handed out yet: the latest forecasts and the series asked,
// each taken once.
class HistoryAnswers {
 public:
  void PutForecasts(std::uint64_t ticket, std::vector<FillForecast> forecasts) {
    forecastTicket_ = ticket;
    forecasts_ = std::move(forecasts);
  }
  // Keeps at most `most` series: the oldest untaken ones make room.
  void PutSeries(std::uint64_t ticket, HistorySeries series, std::size_t most) {
    series_.erase(ticket);
    while (!series_.empty() && series_.size() >= most) series_.erase(series_.begin());
    series_[ticket] = std::move(series);
  }
  bool TakeForecasts(std::uint64_t& ticket, std::vector<FillForecast>& forecasts) {
    if (forecastTicket_ == 0) return false;
    ticket = std::exchange(forecastTicket_, 0);
    forecasts = std::move(forecasts_);
    forecasts_.clear();
    return true;
  }
  bool TakeSeries(std::uint64_t ticket, HistorySeries& series) {
    const auto found = series_.find(ticket);
    if (found == series_.end()) return false;
    series = std::move(found->second);
    series_.erase(found);
    return true;
  }

 private:
  std::uint64_t forecastTicket_ = 0;  // 0 once taken
  std::vector<FillForecast> forecasts_;
  std::map<std::uint64_t, HistorySeries> series_;
};

}  // namespace quarvelin
