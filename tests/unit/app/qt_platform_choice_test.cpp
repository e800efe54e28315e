// Which platform the window program asks Qt for, from the environment and the command line.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "app/command_line.h"

namespace quarvelin {
namespace {

// One row of the table below. The rows amount to a rule: DISPLAY together with either sign of
// Wayland gives "xcb;wayland", unless QT_QPA_PLATFORM or a -platform argument already chose.
struct PlatformCase {
  const char* name;
  DisplayEnvironment environment;
  std::vector<std::string_view> arguments;
  // Empty means that the program asks for nothing and Qt picks by itself. In "xcb;wayland" the
  // order counts: Qt tries the platforms from left to right, so Wayland is the fallback.
  std::optional<std::string_view> platform;
};

// Environment fields: DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM, XDG_SESSION_TYPE=wayland.
const PlatformCase kCases[] = {
    {"x11 session", {true, false, false, false}, {}, std::nullopt},
    {"wayland display with XWayland", {true, true, false, false}, {}, "xcb;wayland"},
    {"wayland session type with XWayland", {true, false, false, true}, {}, "xcb;wayland"},
    {"wayland session and display with XWayland", {true, true, false, true}, {}, "xcb;wayland"},
    {"wayland without XWayland", {false, true, false, true}, {}, std::nullopt},
    {"wayland session type alone", {false, false, false, true}, {}, std::nullopt},
    {"no display at all", {false, false, false, false}, {}, std::nullopt},
    {"QT_QPA_PLATFORM wins", {true, true, true, true}, {}, std::nullopt},
    {"-platform wins", {true, true, false, true}, {"-platform", "wayland"}, std::nullopt},
    {"-platform=NAME wins", {true, true, false, true}, {"-platform=wayland"}, std::nullopt},
    {"--platform wins", {true, true, false, true}, {"--platform", "wayland"}, std::nullopt},
    {"other arguments do not choose", {true, true, false, true}, {"-style", "fusion"}, "xcb;wayland"},
    {"-platformer is not -platform", {true, true, false, true}, {"-platformer"}, "xcb;wayland"},
};

TEST(QtPlatformChoice, WaylandWithXWaylandRunsOnX11UnlessTheUserChose) {
  for (const PlatformCase& c : kCases) {
    // Compares the optionals whole, so an empty string would not pass for "no choice". The name
    // tells which row failed.
    EXPECT_EQ(ChooseQtPlatform(c.arguments, c.environment), c.platform) << c.name;
  }
}

}  // namespace
}  // namespace quarvelin
