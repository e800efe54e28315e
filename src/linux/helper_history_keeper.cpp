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

bool Contains(const std::vector<std::uint64_t>& tickets, std::uint64_t ticket) {
  return std::find(tickets.begin(), tickets.end(), ticket) != tickets.end();
}

void Remove(std::deque<HistoryRequest>& requests, std::uint64_t ticket) {
  std::erase_if(requests, [ticket](const HistoryRequest& request) { return request.ticket == ticket; });
}

// Drives' bytes in one request at most: far below the socket's largest message (some 200 KB).
constexpr std::size_t kMostDriveBytesPerRequest = 64 * 1024;

// How many of the drives, from the first, go in one request: at least one.
std::size_t PartSize(std::span<const DriveSpace> drives) {
  std::size_t bytes = 0;
  std::size_t count = 0;
  while (count < drives.size()) {
    bytes += drives[count].key.size() + 32;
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
  HistoryRequest request;
  request.type = HistoryRequestType::kRecord;
  request.ticket = ++lastTicket_;
  request.time = clock_();
  request.folder = folder_;
  request.drives.assign(drives.begin(), drives.end());
  samples_.push_back(std::move(request));
  if (samples_.size() > kMostQueuedSamples) samples_.pop_front();
  SendWaiting();
  return lastTicket_;
}

std::uint64_t HelperHistoryKeeper::AskForecasts(std::span<const DriveSpace> drives) {
  HistoryRequest request;
  request.type = HistoryRequestType::kForecasts;
  request.drives.assign(drives.begin(), drives.end());
  return Ask(std::move(request));
}

std::uint64_t HelperHistoryKeeper::AskSeries(std::string_view key, std::int64_t span) {
  HistoryRequest request;
  request.type = HistoryRequestType::kSeries;
  request.key = key;
  request.span = span;
  return Ask(std::move(request));
}

std::uint64_t HelperHistoryKeeper::Ask(HistoryRequest request) {
  request.ticket = ++lastTicket_;
  request.time = clock_();
  request.folder = folder_;
  questions_.push_back(std::move(request));
  SendWaiting();
  return lastTicket_;
}

std::vector<FillForecast> HelperHistoryKeeper::RecordAndWait(std::span<const DriveSpace> drives) {
  return AskInParts(drives, true);
}

std::vector<FillForecast> HelperHistoryKeeper::ForecastsAndWait(std::span<const DriveSpace> drives) {
  return AskInParts(drives, false);
}

std::vector<FillForecast> HelperHistoryKeeper::AskInParts(std::span<const DriveSpace> drives, bool record) {
  std::vector<FillForecast> forecasts;
  forecasts.reserve(drives.size());
  while (!drives.empty() && status_.empty()) {
    const std::span<const DriveSpace> part = drives.first(PartSize(drives));
    drives = drives.subspan(part.size());
    const std::uint64_t asked = record ? Record(part) : AskForecasts(part);
    AwaitAnswers();
    std::uint64_t ticket = 0;
    std::vector<FillForecast> answered;
    if (!TakeForecasts(ticket, answered) || ticket != asked || answered.size() != part.size()) break;
    forecasts.insert(forecasts.end(), answered.begin(), answered.end());
  }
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
  if (leftBehind_ > 0) {
    if (!ReapIfEnded(leftBehind_)) return false;  // still held by the folder: still paused
    leftBehind_ = -1;
  }
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kMostAnswerBytes);  // touched only as used
  int error = 0;
  if (std::optional<ProbeHelperProcess> started = ProbeHelperProcess::Start(helperPath_, &error))
    helper_.emplace(std::move(*started));
  else
    Pause("cannot start its helper '" + helperPath_ + "': " + std::strerror(error));
  return helper_.has_value();
}

// Sends what the helper has not been sent yet: the samples first, oldest first, then the questions.
void HelperHistoryKeeper::SendWaiting() {
  if (!Connect()) return AnswerQuestionsAtOnce();
  for (const std::deque<HistoryRequest>* requests : {&samples_, &questions_}) {
    for (const HistoryRequest& request : *requests) {
      if (!Contains(sent_, request.ticket) && !Send(request)) return;
    }
  }
}

bool HelperHistoryKeeper::Send(const HistoryRequest& request) {
  if (!helper_->Send(EncodeHistoryRequest(request))) {
    GiveUp("its helper '" + helperPath_ + "' ended unexpectedly");
    return false;
  }
  if (sent_.empty()) deadline_ = std::chrono::steady_clock::now() + answerLimit_;
  sent_.push_back(request.ticket);
  return true;
}

void HelperHistoryKeeper::Update() {
  if (!helper_) return;
  Receive();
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
        !DecodeHistoryAnswer(std::string_view(buffer_.get(), size), answer) || sent_.empty() ||
        answer.ticket != sent_.front())
      return GiveUp("its helper '" + helperPath_ + "' sent an answer that cannot be read");
    Take(answer);
  }
}

// One answer to the oldest request sent.
void HelperHistoryKeeper::Take(HistoryAnswer& answer) {
  status_ = std::move(answer.status);
  if (!answer.notice.empty()) notice_ = std::move(answer.notice);
  deadline_ = std::chrono::steady_clock::now() + answerLimit_;
  if (answer.type == HistoryAnswerType::kForecasts) {
    Remove(samples_, answer.ticket);
    Remove(questions_, answer.ticket);
    answers_.PutForecasts(answer.ticket, std::move(answer.forecasts));
    sent_.erase(sent_.begin());
    return;
  }
  if (partTicket_ != answer.ticket) {
    partTicket_ = answer.ticket;
    parts_ = HistorySeries{answer.now, {}, answer.forecast, status_};
  }
  parts_.samples.insert(parts_.samples.end(), answer.samples.begin(), answer.samples.end());
  if (!answer.last) return;
  Remove(questions_, answer.ticket);
  answers_.PutSeries(answer.ticket, std::move(parts_), kMostUntakenSeries);
  partTicket_ = 0;
  sent_.erase(sent_.begin());
}

void HelperHistoryKeeper::GiveUp(const std::string& reason) {
  leftBehind_ = helper_->Abandon();
  helper_.reset();
  if (ReapIfEnded(leftBehind_)) leftBehind_ = -1;
  sent_.clear();
  partTicket_ = 0;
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
