#pragma once

#include <span>
#include <string_view>

// What the window program does with its command line before any window exists.
namespace quarvelin {

enum class StartChoice { kRunWindows, kPrintHelp, kPrintVersion, kNoDisplay };

// What the environment says about a display to open windows on.
struct DisplayEnvironment {
  bool x11 = false;          // DISPLAY is set
  bool wayland = false;      // WAYLAND_DISPLAY is set
  bool platformSet = false;  // QT_QPA_PLATFORM names a platform (offscreen, vnc, ...)
};

// Reads the environment's variables DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM.
DisplayEnvironment ReadDisplayEnvironment();

// --help and --version win over everything else; without them, the windows need a display, or a
// platform chosen by QT_QPA_PLATFORM or Qt's own -platform option.
StartChoice ChooseStart(std::span<const std::string_view> arguments, const DisplayEnvironment& environment);

std::string_view WindowProgramHelpText();
// The one line printed when there is no display.
std::string_view NoDisplayText();

}  // namespace quarvelin
