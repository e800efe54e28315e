#pragma once

// The history helper's side of the conversation with the program.
namespace quarvelin {

enum class HistoryServeEnd {
  kClosed,  // the program closed its end
  kBroken,  // a message that cannot be read, or the socket failed
};

// Answers the program's requests on a connected sequenced-packet socket, one at a time in the order
// they came, until the program closes its end: stores each minute's samples in the SQLite history
// of the request's folder and sends the drives' forecasts back, and sends a drive's series.
HistoryServeEnd ServeHistory(int socket);

}  // namespace quarvelin
