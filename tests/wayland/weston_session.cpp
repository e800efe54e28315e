/*
 * Runs a headless weston in a private runtime folder and waits until clients can connect. The
 * constructor makes the folder, starts the process and polls in WaitUntilReady(); a step that
 * fails leaves its reason in failure_, so callers look there before using the session. The
 * destructor stops weston before it removes the folder, since the socket and logs lie in it.
 */
#include "weston_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace quarvelin::testing {
namespace {

// A loaded machine may take its time; a compositor that is not up by then will not come.
constexpr auto kStartTimeout = std::chrono::seconds(45);
constexpr std::string_view kXServerLine = "xserver listening on display ";

// The display weston's log names for XWayland, as ":N"; empty until it is there.
std::string XDisplayIn(const std::string& log) {
  const std::size_t at = log.find(kXServerLine);
  if (at == std::string::npos) return {};
  const std::size_t start = at + kXServerLine.size();
  const std::size_t end = log.find_first_not_of(":0123456789", start);
  // A digit at the very end of the log may be half a number: ":1" could still become ":12", so a
  // character after it is awaited.
  if (end == std::string::npos || end == start) return {};  // the line is not complete yet
  return log.substr(start, end - start);
}

}  // namespace

WestonSession::WestonSession(X11 x11) {
  // The runtime folder must belong to the user with mode 0700, as mkdtemp makes it.
  char pattern[] = "/tmp/quarvelin-wayland-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so pattern must be a writable array and holds the
  // real path afterwards.
  if (::mkdtemp(pattern) == nullptr) {
    failure_ = "no private runtime folder could be made in /tmp";
    return;
  }
  runtimeDir_ = pattern;
  socket_ = "quarvelin-test-" + std::to_string(::getpid());
  std::vector<std::string> arguments = {
      "weston",        "--backend=headless-backend.so",       "--use-pixman", "--socket=" + socket_, "--no-config",
      "--idle-time=0", "--log=" + runtimeDir_ + "/weston.log"};
  if (x11 == X11::kXWayland) arguments.emplace_back("--xwayland");
  const std::vector<std::string> environment =
      EnvironmentWith({{"XDG_RUNTIME_DIR", runtimeDir_}}, {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"});
  weston_ = std::make_unique<ChildProcess>(arguments, environment, runtimeDir_ + "/weston.out");
  if (!weston_->Started()) {
    failure_ = "weston could not be started";
    return;
  }
  if (!WaitUntilReady(x11)) weston_->Stop();
}

WestonSession::~WestonSession() {
  if (weston_) weston_->Stop();
  if (!runtimeDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
  }
}

bool WestonSession::WaitUntilReady(X11 x11) {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  const std::filesystem::path socketPath = std::filesystem::path(runtimeDir_) / socket_;
  while (std::chrono::steady_clock::now() < deadline) {
    if (weston_->Ended()) {
      // 127 is what the forked child exits with when exec fails; since the fork itself worked,
      // Started() was true.
      failure_ = weston_->ExitCode() == 127 ? "weston is not installed (scripts/install-deps.sh installs it)"
                                            : "weston ended at start: " + LogTail();
      return false;
    }
    std::error_code ignored;
    // The socket is enough for Wayland clients; with XWayland the log must also name a display.
    if (std::filesystem::exists(socketPath, ignored)) {
      if (x11 == X11::kNone) return true;
      x11Display_ = XDisplayIn(FileText(runtimeDir_ + "/weston.log"));
      if (!x11Display_.empty()) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  failure_ = "weston did not come up in time: " + LogTail();
  return false;
}

std::string WestonSession::LogTail() const {
  // weston.out comes second, so when the two together pass 600 bytes, the end of the joined text
  // is what is kept.
  std::string text = FileText(runtimeDir_ + "/weston.log") + FileText(runtimeDir_ + "/weston.out");
  constexpr std::size_t kTail = 600;
  return text.size() > kTail ? text.substr(text.size() - kTail) : text;
}

}  // namespace quarvelin::testing
