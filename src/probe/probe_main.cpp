// quarvelin-probe: the probe helper. The program starts it with one end of a sequenced-packet
// socket pair as its standard input and nothing else; it answers the program's probe requests
// until the program closes the socket. Every call that touches a mount runs here, never in the
// program, because a call on a dead network or FUSE mount can neither be interrupted nor let its
// process end.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "probe/mount_probe.h"
#include "probe/probe_server.h"

namespace {

bool IsSequencedPacketSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

// After a stuck call the program kills this process. Until then it only waits; it never returns
// through the normal exit, which would wait for the stuck thread.
[[noreturn]] void WaitForTheEnd(int socket) {
  char byte = 0;
  for (;;) {
    const ssize_t got = recv(socket, &byte, sizeof byte, 0);
    if (got == 0 || (got < 0 && errno != EINTR)) _exit(0);
  }
}

}  // namespace

int main() {
  if (!IsSequencedPacketSocket(STDIN_FILENO)) return 2;
  switch (quarvelin::ServeProbes(STDIN_FILENO, &quarvelin::ProbeMount)) {
    case quarvelin::ServeEnd::kClosed:
      return 0;
    case quarvelin::ServeEnd::kBroken:
      return 1;
    case quarvelin::ServeEnd::kStuck:
      WaitForTheEnd(STDIN_FILENO);
  }
  return 1;
}
