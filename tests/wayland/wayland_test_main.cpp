// Runs the Wayland window tests. The compositor and the application object are made by the first
// test that needs them and ended here, the application first.
#include <gtest/gtest.h>

#include <cstdlib>

#include "wayland_desktop.h"

namespace quarvelin::testing {
namespace {

std::unique_ptr<WaylandDesktop> desktop;

}  // namespace

WaylandDesktop& SharedWaylandDesktop() {
  if (desktop) return *desktop;
  desktop = std::make_unique<WaylandDesktop>();
  if (!desktop->weston.Failure().empty()) return *desktop;
  ::setenv("XDG_RUNTIME_DIR", desktop->weston.RuntimeDir().c_str(), 1);
  ::setenv("WAYLAND_DISPLAY", desktop->weston.WaylandDisplay().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "wayland", 1);
  ::unsetenv("DISPLAY");
  static int argc = 1;
  static char name[] = "wayland_tests";
  static char* argv[] = {name, nullptr};
  desktop->qt = std::make_unique<QApplication>(argc, argv);
  return *desktop;
}

}  // namespace quarvelin::testing

// Qt's Wayland client and D-Bus keep a few allocations of their own until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libwayland-client\nleak:libdbus-1\n"; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  quarvelin::testing::desktop.reset();
  return result;
}
