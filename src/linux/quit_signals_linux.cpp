#include "linux/quit_signals_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace quarvelin {
namespace {

std::atomic<int> signalPipe{-1};
std::atomic<bool> requested{false};
// How long a request may take to be carried out before the program ends without it (its loop may
// be held where no request is read).
constexpr unsigned kGraceSeconds = 5;

void NoteSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  // A full pipe already holds a request: nothing is lost.
  [[maybe_unused]] const ssize_t written = write(signalPipe.load(), &byte, 1);
  // SIGALRM keeps its default action: it ends the process when the grace is over.
  if (!requested.exchange(true)) alarm(kGraceSeconds);
  errno = savedErrno;
}

}  // namespace

LinuxQuitSignals::LinuxQuitSignals() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readEnd_ = UniqueFd(ends[0]);
  writeEnd_ = UniqueFd(ends[1]);
  signalPipe.store(writeEnd_.get());
  struct sigaction action {};
  action.sa_handler = &NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_[i]);
  signal(SIGALRM, SIG_DFL);
}

LinuxQuitSignals::~LinuxQuitSignals() {
  if (!writeEnd_) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  signalPipe.store(-1);
}

bool LinuxQuitSignals::Take() {
  bool taken = false;
  char bytes[64];
  for (;;) {
    const ssize_t got = read(readEnd_.get(), bytes, sizeof bytes);
    if (got > 0) {
      taken = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return taken;
  }
}

}  // namespace quarvelin
