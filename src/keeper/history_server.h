#pragma once

// The history helper's side of the conversation with the program.
#include <chrono>

namespace quarvelin {

enum class HistoryServeEnd {
  kClosed,  // the program closed its end
  kRested,  // nothing was asked for the idle limit: the history was closed and the program told
  kBroken,  // a message that cannot be read, or the socket failed
};

// Between two samples a minute apart the helper is not kept: it ends after this long without a request.
constexpr std::chrono::milliseconds kHistoryIdleLimit{10000};

// Answers the program's requests on a connected sequenced-packet socket, one at a time in the order
// they came, until the program closes its end or asks nothing for the idle limit: stores each
// minute's samples in the SQLite history of the request's folder and sends the drives' forecasts
// back, and sends a drive's series. Resting, it closes the history first and then says so
// (HistoryAnswerType::kResting), so that the program sends what it asks next to a new helper.
HistoryServeEnd ServeHistory(int socket, std::chrono::milliseconds idleLimit = kHistoryIdleLimit);

}  // namespace quarvelin
