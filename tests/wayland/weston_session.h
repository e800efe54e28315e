#pragma once
// A headless Wayland compositor (weston) of the test's own, with a private runtime folder.
#include <memory>
#include <string>

#include "child_process.h"

namespace quarvelin::testing {

class WestonSession {
 public:
  enum class X11 { kNone, kXWayland };

  // Starts weston and waits until clients can connect (and, with XWayland, until its X display is
  // named). Failure() says why when it could not.
  explicit WestonSession(X11 x11 = X11::kNone);
  WestonSession(const WestonSession&) = delete;
  WestonSession& operator=(const WestonSession&) = delete;
  // Stops the compositor and everything it started, and removes the runtime folder.
  ~WestonSession();

  // Empty while the compositor runs.
  const std::string& Failure() const { return failure_; }
  const std::string& RuntimeDir() const { return runtimeDir_; }
  const std::string& WaylandDisplay() const { return socket_; }
  const std::string& X11Display() const { return x11Display_; }  // ":N", with XWayland only

 private:
  bool WaitUntilReady(X11 x11);
  std::string LogTail() const;

  std::string runtimeDir_;
  std::string socket_;
  std::string x11Display_;
  std::string failure_;
  std::unique_ptr<ChildProcess> weston_;
};

}  // namespace quarvelin::testing
