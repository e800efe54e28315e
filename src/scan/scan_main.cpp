// quarvelin-scan: the scan helper. The program starts it with one end of a sequenced-packet socket
// pair as its standard input and nothing else, asks it to scan one drive's folders and reads what
// it found, until the program closes the socket. The scan runs here, never in the program, because
// a call on a dead network or FUSE mount can neither be interrupted nor let its process end.
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "scan/scan_server.h"

namespace {

bool IsSequencedPacketSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

// The scan holds a fixed number of folder descriptors, fewer when the limit is low: the limit is
// raised as far as it goes, so that fewer folders need to be opened again.
void AllowAllDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main() {
  if (!IsSequencedPacketSocket(STDIN_FILENO)) return 2;
  AllowAllDescriptors();
  switch (quarvelin::ScanServeEnd end = quarvelin::ServeScan(STDIN_FILENO)) {
    case quarvelin::ScanServeEnd::kClosed:
      return 0;
    case quarvelin::ScanServeEnd::kBroken:
      return 1;
    case quarvelin::ScanServeEnd::kStuck:
      // Returning would wait for the worker held in the kernel.
      _exit(end == quarvelin::ScanServeEnd::kStuck ? 0 : 1);
  }
  return 1;
}
