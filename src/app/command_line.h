#pragma once

#include <optional>
#include <span>
#include <string_view>

// What the window program does with its command line before any window exists.
namespace quarvelin {

enum class StartChoice { kRunWindows, kPrintHelp, kPrintVersion, kNoDisplay };

// What the environment says about a display to open windows on.
struct DisplayEnvironment {
  bool x11 = false;             // DISPLAY is set
  bool wayland = false;         // WAYLAND_DISPLAY is set
  bool platformSet = false;     // QT_QPA_PLATFORM names a platform (offscreen, vnc, ...)
  bool waylandSession = false;  // XDG_SESSION_TYPE is "wayland"
};

// Reads the environment's variables DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM and XDG_SESSION_TYPE.
DisplayEnvironment ReadDisplayEnvironment();

// --help and --version win over everything else; without them, the windows need a display, or a
// platform chosen by QT_QPA_PLATFORM or Qt's own -platform option.
StartChoice ChooseStart(std::span<const std::string_view> arguments, const DisplayEnvironment& environment);

// The platform to ask Qt for, or none to leave Qt its own choice. A Wayland session that also offers
// X11 (XWayland) gets X11 first, where the window's place, On Top and fading work; Wayland stays the
// fallback should X11 not answer. A platform the user chose (QT_QPA_PLATFORM, -platform) always wins.
std::optional<std::string_view> ChooseQtPlatform(std::span<const std::string_view> arguments,
                                                 const DisplayEnvironment& environment);

std::string_view WindowProgramHelpText();
// The one line printed when there is no display.
std::string_view NoDisplayText();

}  // namespace quarvelin
