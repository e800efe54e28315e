#include "keeper/history_server.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drives/local_history_keeper.h"
#include "linux/history_messages.h"
#include "linux/sqlite_drive_history.h"

namespace quarvelin {
namespace {

// Larger than any request the program sends (one minute's samples).
constexpr std::size_t kMostRequestBytes = 1024 * 1024;

bool SendAnswer(int socket, const HistoryAnswer& answer) {
  const std::string message = EncodeHistoryAnswer(answer);
  for (;;) {
    if (send(socket, message.data(), message.size(), MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

// The history of the requests' folder, at the clock of the request being answered.
class Store {
 public:
  DriveHistory& For(const HistoryRequest& request) {
    now_ = request.time;
    if (!history_ || folder_ != request.folder) {
      folder_ = request.folder;
      history_ = std::make_unique<SqliteDriveHistory>(folder_, [this] { return now_; });
    }
    return *history_;
  }
  void Close() { history_.reset(); }

 private:
  std::int64_t now_ = 0;
  std::string folder_;
  std::unique_ptr<SqliteDriveHistory> history_;
};

bool Answer(int socket, const HistoryRequest& request, Store& store) {
  DriveHistory& history = store.For(request);
  HistoryAnswer answer;
  answer.ticket = request.ticket;
  if (request.type != HistoryRequestType::kSeries) {
    answer.type = HistoryAnswerType::kForecasts;
    answer.forecasts = request.type == HistoryRequestType::kRecord ? RecordAndForecast(history, request.drives)
                                                                   : ForecastDrives(history, request.drives);
    answer.status = history.Status();
    answer.notice = history.TakeNotice();
    return SendAnswer(socket, answer);
  }
  HistorySeries series = ReadSeries(history, request.key, request.span);
  answer.type = HistoryAnswerType::kSeries;
  answer.status = std::move(series.status);
  answer.notice = history.TakeNotice();
  answer.now = series.now;
  answer.forecast = series.forecast;
  // In parts of at most kMostSamplesPerAnswer; an empty series is one part.
  std::size_t from = 0;
  do {
    const std::size_t to = std::min(series.samples.size(), from + kMostSamplesPerAnswer);
    answer.samples.assign(series.samples.begin() + static_cast<std::ptrdiff_t>(from),
                          series.samples.begin() + static_cast<std::ptrdiff_t>(to));
    answer.last = to == series.samples.size();
    if (!SendAnswer(socket, answer)) return false;
    answer.notice.clear();
    from = to;
  } while (from < series.samples.size());
  return true;
}

// False when nothing came within the limit.
bool RequestComes(int socket, std::chrono::milliseconds idleLimit) {
  pollfd ready{socket, POLLIN, 0};
  for (;;) {
    const int got = poll(&ready, 1, static_cast<int>(idleLimit.count()));
    if (got >= 0) return got > 0;
    if (errno != EINTR) return true;  // the receive says what is wrong
  }
}

// Closes the history, then tells the program: once the program reads this, no file is open here.
bool Rest(int socket, Store& store) {
  store.Close();
  HistoryAnswer resting;
  resting.type = HistoryAnswerType::kResting;
  return SendAnswer(socket, resting);
}

}  // namespace

HistoryServeEnd ServeHistory(int socket, std::chrono::milliseconds idleLimit) {
  // Not filled ahead: only the pages a request reaches are touched.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kMostRequestBytes);
  Store store;
  HistoryRequest request;
  for (;;) {
    if (!RequestComes(socket, idleLimit))
      return Rest(socket, store) ? HistoryServeEnd::kRested : HistoryServeEnd::kBroken;
    const ssize_t got = recv(socket, buffer.get(), kMostRequestBytes, MSG_TRUNC);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) return HistoryServeEnd::kClosed;
    if (got < 0 || static_cast<std::size_t>(got) > kMostRequestBytes ||
        !DecodeHistoryRequest(std::string_view(buffer.get(), static_cast<std::size_t>(got)), request))
      return HistoryServeEnd::kBroken;
    if (!Answer(socket, request, store)) return HistoryServeEnd::kBroken;
  }
}

}  // namespace quarvelin
