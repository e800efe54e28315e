// A probe helper that breaks the protocol, as a wrong or damaged installation's would. What it does
// is told by the file "<its own path>.mode" (it gets no arguments and no environment):
//
//   garbage    answers each request with bytes that are no answer
//   silent     reads the requests and never answers
//   short      answers with an answer cut short
//   long       answers with a whole header followed by bytes that are no answer
//
// Each start adds one byte to "<its own path>.starts", so that a test can count its starts.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string OwnPath() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  return length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
}

void CountStart(const std::string& self) {
  const int fd = open((self + ".starts").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = write(fd, "x", 1);
  close(fd);
}

// The answer to a request: its serial copied from the request, as a real answer's header starts.
std::vector<char> AnswerTo(const std::string& mode, const std::vector<char>& request) {
  if (mode == "short" || mode == "long") {
    std::vector<char> answer{'1', 'A', 'V', 'Q'};  // the answers' tag, then the request's serial
    answer.insert(answer.end(), request.begin() + 4, request.begin() + 8);
    if (mode == "short") {
      answer.push_back(0);  // the rest of the header is missing
      return answer;
    }
    const char rest[] = {-1, -1, -1, -1, 1, 'x', 'y', 'z'};  // no stalled slot, complete; then junk
    answer.insert(answer.end(), std::begin(rest), std::end(rest));
    return answer;
  }
  return std::vector<char>{'h', 'e', 'l', 'l', 'o', '\n'};
}

std::string ModeOf(const std::string& self) {
  std::string mode;
  std::ifstream(self + ".mode") >> mode;
  return mode;
}

}  // namespace

int main() {
  const std::string self = OwnPath();
  CountStart(self);
  const std::string mode = ModeOf(self);
  std::vector<char> request(256 * 1024);
  for (;;) {
    const ssize_t got = recv(STDIN_FILENO, request.data(), request.size(), 0);
    if (got <= 0) return 0;
    if (mode == "silent" || got < 8) continue;
    request.resize(static_cast<std::size_t>(got));
    const std::vector<char> answer = AnswerTo(mode, request);
    request.resize(256 * 1024);
    send(STDIN_FILENO, answer.data(), answer.size(), MSG_NOSIGNAL);
  }
}
