#include "linux/helper_history_keeper.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>

namespace quarvelin {
namespace {

// Larger than any answer the helper sends (a series comes in parts).
constexpr std::size_t kMostAnswerBytes = 256 * 1024;
// Answers not taken (their window closed first) are kept no longer than this many questions.
constexpr std::size_t kMostUntakenSeries = 16;

// Helpers given up that had not ended yet: reaped later, so that none stays a zombie.
std::mutex leftBehindMutex;
std::vector<pid_t> leftBehind;

void ReapLeftBehind() {
  std::lock_guard lock(leftBehindMutex);
  std::erase_if(leftBehind, [](pid_t pid) { return ReapIfEnded(pid); });
}

void LeaveBehind(pid_t pid) {
  if (pid <= 0 || ReapIfEnded(pid)) return;
  std::lock_guard lock(leftBehindMutex);
  leftBehind.push_back(pid);
}

// Takes the answered request out of its queue, whose first `sent` requests have been sent.
void Remove(std::deque<HistoryRequest>& requests, std::size_t& sent, std::uint64_t ticket) {
  const auto found = std::find_if(requests.begin(), requests.end(),
                                  [ticket](const HistoryRequest& request) { return request.ticket == ticket; });
  if (found == requests.end()) return;
  if (static_cast<std::size_t>(found - requests.begin()) < sent) --sent;
  requests.erase(found);
}

// Drives' bytes in one request at most: far below the socket's largest message (some 200 KB).
constexpr std::size_t kMostDriveBytesPerRequest = 64 * 1024;

// How many of the drives, from the first, go in one request: at least one.
std::size_t PartSize(std::span<const DriveSpace> drives) {
  std::size_t bytes = 0;
  std::size_t count = 0;
  while (count < drives.size()) {
    bytes += drives[count].key.size() + 48;
    if (count > 0 && bytes > kMostDriveBytesPerRequest) break;
    ++count;
  }
  return count;
}

// "20 seconds", "1 second": the limit, rounded up to whole seconds.
std::string SecondsText(std::chrono::milliseconds limit) {
  const auto seconds = std::max<std::int64_t>(1, (limit.count() + 999) / 1000);
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

std::int64_t HelperHistoryKeeper::SystemNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

HelperHistoryKeeper::HelperHistoryKeeper(std::string helper, std::string folder, std::chrono::milliseconds answerLimit,
                                         Clock clock)
    : helperPath_(std::move(helper)), folder_(std::move(folder)), answerLimit_(answerLimit), clock_(std::move(clock)) {
  ReapLeftBehind();
}

HelperHistoryKeeper::~HelperHistoryKeeper() {
  if (helper_) LeaveBehind(helper_->Abandon());
  LeaveBehind(leftBehind_);
  ReapLeftBehind();
}

std::uint64_t HelperHistoryKeeper::Record(std::span<const DriveSpace> drives) {
  const std::uint64_t ticket = Queue(HistoryRequestType::kRecord, drives, samples_);
  while (samples_.size() > kMostQueuedSamples) {
    samples_.pop_front();
    if (samplesSent_ > 0) --samplesSent_;
  }
  ForgetEndedGroups();
  SendWaiting();
  return ticket;
}

std::uint64_t HelperHistoryKeeper::AskForecasts(std::span<const DriveSpace> drives) {
  const std::uint64_t ticket = Queue(HistoryRequestType::kForecasts, drives, questions_);
  SendWaiting();
  return ticket;
}

std::uint64_t HelperHistoryKeeper::AskSeries(std::string_view key, std::int64_t span) {
  HistoryRequest request;
  request.type = HistoryRequestType::kSeries;
  request.ticket = ++lastTicket_;
  request.time = clock_();
  request.folder = folder_;
  request.key = key;
  request.span = span;
  questions_.push_back(std::move(request));
  SendWaiting();
  return lastTicket_;
}

// The drives in requests that each fit one message, under tickets that follow each other; several
// parts are noted as one group, whose forecasts come together under its last ticket.
std::uint64_t HelperHistoryKeeper::Queue(HistoryRequestType type, std::span<const DriveSpace> drives,
                                         std::deque<HistoryRequest>& queue) {
  const std::uint64_t first = lastTicket_ + 1;
  const std::int64_t time = clock_();
  do {
    const std::span<const DriveSpace> part = drives.first(PartSize(drives));
    drives = drives.subspan(part.size());
    HistoryRequest request;
    request.type = type;
    request.ticket = ++lastTicket_;
    request.time = time;
    request.folder = folder_;
    request.drives.assign(part.begin(), part.end());
    queue.push_back(std::move(request));
  } while (!drives.empty());
  if (lastTicket_ != first) groups_[lastTicket_] = first;
  return lastTicket_;
}

// Groups none of whose parts is queued any more (answered, dropped or answered at once).
void HelperHistoryKeeper::ForgetEndedGroups() {
  std::uint64_t oldestQueued = lastTicket_ + 1;
  if (!samples_.empty()) oldestQueued = std::min(oldestQueued, samples_.front().ticket);
  if (!questions_.empty()) oldestQueued = std::min(oldestQueued, questions_.front().ticket);
  groups_.erase(groups_.begin(), groups_.lower_bound(oldestQueued));
}

// The forecasts of one request; of a request in parts, those of all parts together under the last
// part's ticket, and only when every part was answered in turn (a part dropped from the queue
// leaves the whole without forecasts).
void HelperHistoryKeeper::GatherForecasts(std::uint64_t ticket, std::vector<FillForecast> forecasts) {
  const auto group = groups_.lower_bound(ticket);
  if (group == groups_.end() || group->second > ticket) return answers_.PutForecasts(ticket, std::move(forecasts));
  const auto [last, first] = *group;
  if (ticket == first) {
    gathered_.clear();
    gatheredNext_ = first;
  }
  if (ticket == gatheredNext_) {
    gathered_.insert(gathered_.end(), forecasts.begin(), forecasts.end());
    ++gatheredNext_;
  } else {
    gatheredNext_ = 0;
  }
  if (ticket != last) return;
  if (gatheredNext_ == last + 1) answers_.PutForecasts(last, std::move(gathered_));
  gathered_.clear();
  gatheredNext_ = 0;
  groups_.erase(group);
}

std::vector<FillForecast> HelperHistoryKeeper::RecordAndWait(std::span<const DriveSpace> drives) {
  return AnswersTo(Record(drives));
}

std::vector<FillForecast> HelperHistoryKeeper::ForecastsAndWait(std::span<const DriveSpace> drives) {
  return AnswersTo(AskForecasts(drives));
}

std::vector<FillForecast> HelperHistoryKeeper::AnswersTo(std::uint64_t asked) {
  AwaitAnswers();
  std::uint64_t ticket = 0;
  std::vector<FillForecast> forecasts;
  if (!TakeForecasts(ticket, forecasts) || ticket != asked) forecasts.clear();
  return forecasts;
}

void HelperHistoryKeeper::AwaitAnswers() {
  while (Waiting()) {
    pollfd ready{EventFd(), POLLIN, 0};
    ::poll(&ready, 1, 1000);  // also after a signal: Update then checks the limit
    Update();
  }
}

bool HelperHistoryKeeper::Connect() {
  if (helper_) return true;
  ReapLeftBehind();
  if (leftBehind_ > 0) {
    if (!ReapIfEnded(leftBehind_)) return false;  // still held by the folder: still paused
    leftBehind_ = -1;
  }
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kMostAnswerBytes);  // touched only as used
  int error = 0;
  if (std::optional<ProbeHelperProcess> started = ProbeHelperProcess::Start(helperPath_, &error)) {
    helper_.emplace(std::move(*started));
    answeredByHelper_ = false;
  } else
    Pause("cannot start its helper '" + helperPath_ + "': " + std::strerror(error));
  return helper_.has_value();
}

// Sends what the helper has not been sent yet, in the queues' order: the samples first, oldest
// first, then the questions.
void HelperHistoryKeeper::SendWaiting() {
  if (!Connect()) return AnswerQuestionsAtOnce();
  while (samplesSent_ < samples_.size() && Send(samples_[samplesSent_])) ++samplesSent_;
  if (samplesSent_ < samples_.size()) return;
  while (questionsSent_ < questions_.size() && Send(questions_[questionsSent_])) ++questionsSent_;
}

// False when the request could not go now: the helper is gone (given up), or the socket is full
// (a day of samples queued while the history was away), and the rest goes as answers make room.
bool HelperHistoryKeeper::Send(const HistoryRequest& request) {
  const ProbeHelperProcess::Sent sent = helper_->TrySend(EncodeHistoryRequest(request));
  if (sent == ProbeHelperProcess::Sent::kFailed) {
    // A helper that rested has ended: its last answers and its word come first (and Rested may
    // have started the next helper already).
    const pid_t failed = helper_->Pid();
    Receive();
    if (helper_ && helper_->Pid() == failed) GiveUp("its helper '" + helperPath_ + "' ended unexpectedly");
    return false;
  }
  if (sent != ProbeHelperProcess::Sent::kSent) return false;
  if (sent_.empty()) deadline_ = std::chrono::steady_clock::now() + answerLimit_;
  sent_.push_back(request.ticket);
  return true;
}

void HelperHistoryKeeper::Update() {
  if (!helper_) return;
  Receive();
  if (helper_ && (samplesSent_ < samples_.size() || questionsSent_ < questions_.size())) SendWaiting();
  if (helper_ && !sent_.empty() && std::chrono::steady_clock::now() >= deadline_) {
    GiveUp("'" + folder_ + "' did not answer within " + SecondsText(answerLimit_));
  }
}

void HelperHistoryKeeper::Receive() {
  HistoryAnswer answer;
  while (helper_) {
    std::size_t size = 0;
    const auto received = helper_->TryReceive({buffer_.get(), kMostAnswerBytes}, size);
    if (received == ProbeHelperProcess::Received::kNothing) return;
    if (received == ProbeHelperProcess::Received::kEnded)
      return GiveUp("its helper '" + helperPath_ + "' ended unexpectedly");
    if (received == ProbeHelperProcess::Received::kOversized ||
        !DecodeHistoryAnswer(std::string_view(buffer_.get(), size), answer))
      return GiveUp("its helper '" + helperPath_ + "' sent an answer that cannot be read");
    if (answer.type == HistoryAnswerType::kResting) return Rested();
    if (sent_.empty() || answer.ticket != sent_.front())
      return GiveUp("its helper '" + helperPath_ + "' sent an answer that cannot be read");
    Take(answer);
  }
}

// One answer to the oldest request sent.
void HelperHistoryKeeper::Take(HistoryAnswer& answer) {
  answeredByHelper_ = true;
  status_ = std::move(answer.status);
  if (!answer.notice.empty()) notice_ = std::move(answer.notice);
  deadline_ = std::chrono::steady_clock::now() + answerLimit_;
  if (answer.type == HistoryAnswerType::kForecasts) {
    Remove(samples_, samplesSent_, answer.ticket);
    Remove(questions_, questionsSent_, answer.ticket);
    GatherForecasts(answer.ticket, std::move(answer.forecasts));
    sent_.erase(sent_.begin());
    return;
  }
  if (partTicket_ != answer.ticket) {
    partTicket_ = answer.ticket;
    parts_ = HistorySeries{answer.now, {}, answer.forecast, status_};
  }
  parts_.samples.insert(parts_.samples.end(), answer.samples.begin(), answer.samples.end());
  if (!answer.last) return;
  Remove(questions_, questionsSent_, answer.ticket);
  answers_.PutSeries(answer.ticket, std::move(parts_), kMostUntakenSeries);
  partTicket_ = 0;
  sent_.erase(sent_.begin());
}

// The helper has answered all it read and ends: the requests it was sent since go to the next
// one, started now when any wait (answered requests have left the queues already).
void HelperHistoryKeeper::Rested() {
  // A helper is started for a request: one that rests without an answer would be started for ever.
  if (!answeredByHelper_) return GiveUp("its helper '" + helperPath_ + "' ended unexpectedly");
  LeaveBehind(helper_->Abandon());  // its history is closed: nothing is lost
  helper_.reset();
  sent_.clear();
  samplesSent_ = 0;
  questionsSent_ = 0;
  if (!samples_.empty() || !questions_.empty()) SendWaiting();
}

void HelperHistoryKeeper::GiveUp(const std::string& reason) {
  leftBehind_ = helper_->Abandon();
  helper_.reset();
  if (ReapIfEnded(leftBehind_)) leftBehind_ = -1;
  sent_.clear();
  samplesSent_ = 0;
  questionsSent_ = 0;
  partTicket_ = 0;
  gathered_.clear();
  gatheredNext_ = 0;
  Pause(reason);
  AnswerQuestionsAtOnce();
}

void HelperHistoryKeeper::AnswerQuestionsAtOnce() {
  for (const HistoryRequest& question : questions_) {
    if (question.type == HistoryRequestType::kForecasts) {
      answers_.PutForecasts(question.ticket, {});  // none known: the status says why
    } else {
      answers_.PutSeries(question.ticket, HistorySeries{clock_(), {}, {}, status_}, kMostUntakenSeries);
    }
  }
  questions_.clear();
  questionsSent_ = 0;
  ForgetEndedGroups();
}

void HelperHistoryKeeper::Pause(const std::string& reason) {
  if (status_.empty()) notice_ = "The drive history is paused: " + reason;
  status_ = "unavailable: " + reason;
}

bool HelperHistoryKeeper::TakeForecasts(std::uint64_t& ticket, std::vector<FillForecast>& forecasts) {
  return answers_.TakeForecasts(ticket, forecasts);
}

bool HelperHistoryKeeper::TakeSeries(std::uint64_t ticket, HistorySeries& series) {
  return answers_.TakeSeries(ticket, series);
}

}  // namespace quarvelin
