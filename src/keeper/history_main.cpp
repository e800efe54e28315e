// quarvelin-history: the history helper. The program starts it with one end of a sequenced-packet
// socket pair as its standard input and nothing else, hands it each minute's samples of the drives
// and asks it for forecasts and series, until the program closes the socket or asks nothing for
// some seconds (the program starts it again when it next asks). The history's file
// is used here, never in the program, because it lies in the home folder, which may be a network
// mount that stops answering: a call on it could neither be interrupted nor let its process end.
#include <sys/socket.h>
#include <unistd.h>

#include "keeper/history_server.h"

namespace {

bool IsSequencedPacketSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

}  // namespace

int main() {
  if (!IsSequencedPacketSocket(STDIN_FILENO)) return 2;
  return quarvelin::ServeHistory(STDIN_FILENO) == quarvelin::HistoryServeEnd::kBroken ? 1 : 0;
}
