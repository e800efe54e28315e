#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/history_messages.h"
#include "linux/probe_helper_process.h"
#include "platform/history_keeper.h"

namespace quarvelin {

// The drive history kept by the history helper (quarvelin-history), a process of its own started
// as the probe helper is (posix_spawn, a sequenced-packet socket, an empty environment), so that a
// history folder on a network home that stops answering never holds the caller's process.
//
// The helper is started at the first sample or question, never before, and kept while it answers;
// it ends by itself after some idle seconds (saying so first), and the next sample or question
// starts another, to which the requests it had not read go again.
// One that has not answered within the limit is killed and left behind, never waited for (a call
// on a dead mount may hold it until the mount lets go), and the history is paused, said once; no
// new helper is started while the one left behind has not ended, so a dead folder holds one
// process, not one a minute. Samples stay queued until a helper has stored them (1 440 requests
// at most, a day of minutes, the oldest dropped first); a question that cannot be asked is answered
// at once with the pause's reason. Many drives go over in parts that each fit one message of the
// socket (which holds some 200 KB), and their forecasts come together under the last part's ticket.
class HelperHistoryKeeper final : public HistoryKeeper {
 public:
  using Clock = std::function<std::int64_t()>;
  // Above SQLite's busy timeout of 10 s, which a second writer may make the helper wait.
  static constexpr std::chrono::milliseconds kDefaultAnswerLimit{20000};
  static constexpr std::size_t kMostQueuedSamples = 24 * 60;

  // The system's clock.
  static std::int64_t SystemNow();

  HelperHistoryKeeper(std::string helper, std::string folder,
                      std::chrono::milliseconds answerLimit = kDefaultAnswerLimit, Clock clock = SystemNow);
  HelperHistoryKeeper(const HelperHistoryKeeper&) = delete;
  HelperHistoryKeeper& operator=(const HelperHistoryKeeper&) = delete;
  // Kills the helper; reaps it now or, when it has not ended yet, at a later keeper's start or end.
  ~HelperHistoryKeeper() override;

  int EventFd() const override { return helper_ ? helper_->Fd() : -1; }
  bool Waiting() const override { return helper_.has_value() && !sent_.empty(); }
  std::uint64_t Record(std::span<const DriveSpace> drives) override;
  std::uint64_t AskForecasts(std::span<const DriveSpace> drives) override;
  std::uint64_t AskSeries(std::string_view key, std::int64_t span) override;
  void Update() override;
  bool TakeForecasts(std::uint64_t& ticket, std::vector<FillForecast>& forecasts) override;
  bool TakeSeries(std::uint64_t ticket, HistorySeries& series) override;
  std::string Status() const override { return status_; }
  std::string TakeNotice() override { return std::exchange(notice_, {}); }

  // For a caller without an event loop (the terminal view): stores one sample of each drive and
  // gives their forecasts, or gives the forecasts alone, waiting for them at most the answer limit
  // after the latest answer. The forecasts come one per drive in the order given, none when the
  // history paused (Status says why).
  std::vector<FillForecast> RecordAndWait(std::span<const DriveSpace> drives);
  std::vector<FillForecast> ForecastsAndWait(std::span<const DriveSpace> drives);

  // The running helper's process id, -1 when none; the one left behind, -1 when none.
  pid_t HelperPid() const { return helper_ ? helper_->Pid() : -1; }
  pid_t LeftBehindPid() const { return leftBehind_; }
  std::size_t QueuedSamples() const { return samples_.size(); }

 private:
  bool Connect();
  void SendWaiting();
  bool Send(const HistoryRequest& request);
  void Receive();
  void Take(HistoryAnswer& answer);
  void GiveUp(const std::string& reason);
  void Rested();
  std::uint64_t Queue(HistoryRequestType type, std::span<const DriveSpace> drives, std::deque<HistoryRequest>& queue);
  void ForgetEndedGroups();
  void GatherForecasts(std::uint64_t ticket, std::vector<FillForecast> forecasts);
  std::vector<FillForecast> AnswersTo(std::uint64_t asked);
  void AwaitAnswers();
  void AnswerQuestionsAtOnce();
  void Pause(const std::string& reason);

  std::string helperPath_;
  std::string folder_;
  std::chrono::milliseconds answerLimit_;
  Clock clock_;
  std::optional<ProbeHelperProcess> helper_;
  bool answeredByHelper_ = false;  // the running helper has answered something
  pid_t leftBehind_ = -1;
  std::uint64_t lastTicket_ = 0;
  std::deque<HistoryRequest> samples_;    // handed over, not yet stored
  std::deque<HistoryRequest> questions_;  // forecasts or series asked, not yet answered
  std::vector<std::uint64_t> sent_;       // tickets sent to the helper, not yet answered, oldest first
  std::size_t samplesSent_ = 0;           // the samples at the queue's front that have been sent
  std::size_t questionsSent_ = 0;         // the same of the questions
  std::chrono::steady_clock::time_point deadline_;
  HistoryAnswers answers_;                         // answered, not yet taken
  std::map<std::uint64_t, std::uint64_t> groups_;  // requests sent in parts: last ticket -> first
  std::vector<FillForecast> gathered_;             // the forecasts of a group's parts answered so far
  std::uint64_t gatheredNext_ = 0;                 // the part answered next in turn, 0 when none
  std::uint64_t partTicket_ = 0;                   // the series coming in parts, 0 when none
  HistorySeries parts_;
  std::unique_ptr<char[]> buffer_;
  std::string status_;
  std::string notice_;
};

}  // namespace quarvelin
