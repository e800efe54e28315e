// On a Wayland desktop that offers XWayland, the window program runs on X11 by its own choice.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "child_process.h"
#include "weston_session.h"

namespace quarvelin::testing {
namespace {

constexpr std::string_view kCaption = "\"Quarvelin XP 2.32\"";

TEST(XWayland, TheMainWindowIsAnX11WindowOnXWaylandsDisplay) {
  const WestonSession weston(WestonSession::X11::kXWayland);
  if (!weston.Failure().empty()) GTEST_SKIP() << "no Wayland compositor with XWayland: " << weston.Failure();

  // A Wayland session as a desktop sets it up, with no platform chosen by the user.
  const std::vector<std::string> session = EnvironmentWith({{"XDG_RUNTIME_DIR", weston.RuntimeDir()},
                                                            {"WAYLAND_DISPLAY", weston.WaylandDisplay()},
                                                            {"DISPLAY", weston.X11Display()},
                                                            {"XDG_SESSION_TYPE", "wayland"},
                                                            {"ASAN_OPTIONS", "detect_leaks=0"}},
                                                           {"QT_QPA_PLATFORM", "WAYLAND_SOCKET"});
  const std::string programOutput = weston.RuntimeDir() + "/quarvelin.out";
  ChildProcess program({QUARVELIN_WINDOW_PROGRAM}, session, programOutput);
  ASSERT_TRUE(program.Started());

  // The window appears on XWayland's X display under its caption; the program keeps running.
  std::string windows;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (windows.find(kCaption) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
         !program.Ended()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    windows = OutputOf({"xwininfo", "-root", "-tree", "-display", weston.X11Display()}, session, weston.RuntimeDir(),
                       std::chrono::seconds(10))
                  .value_or("");
  }
  EXPECT_NE(std::string::npos, windows.find(kCaption)) << "X11 windows:\n"
                                                       << windows << "\nprogram output:\n"
                                                       << FileText(programOutput);
  EXPECT_FALSE(program.Ended()) << FileText(programOutput);
}

}  // namespace
}  // namespace quarvelin::testing
