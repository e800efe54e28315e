// quarvelin-probe: the probe helper. The program starts it with one end of a sequenced-packet
// socket pair as its standard input and nothing else; it answers the program's probe requests
// until the program closes the socket. Every call that touches a mount runs here, never in the
// program, because a call on a dead network or FUSE mount can neither be interrupted nor let its
// process end.
#include <sys/socket.h>
#include <unistd.h>

#include "probe/mount_probe.h"
#include "probe/probe_server.h"

namespace {

bool IsSequencedPacketSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

}  // namespace

int main() {
  if (!IsSequencedPacketSocket(STDIN_FILENO)) return 2;
  return quarvelin::ServeProbes(STDIN_FILENO, &quarvelin::ProbeMount) == quarvelin::ServeEnd::kClosed ? 0 : 1;
}
