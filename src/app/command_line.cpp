/*
 * Settles, from the arguments and four environment variables, whether the window program prints a
 * text or opens its windows, and which platform Qt is asked for. ReadDisplayEnvironment takes the
 * variables down into a plain value; ChooseStart and ChooseQtPlatform work from that value and the
 * arguments alone. The platform choice matters only once ChooseStart has returned kRunWindows.
 */
#include "app/command_line.h"

#include <cstdlib>

namespace quarvelin {
namespace {

constexpr std::string_view kHelp =
    "Usage: quarvelin [--help] [--version] [Qt options]\n"
    "Show the drives (mounted file systems as drive letters), their sizes and free space\n"
    "in a window. It needs a display (X11 or Wayland); in a terminal, quarvelin-drives\n"
    "prints the same drives.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME, are taken too. The settings are kept in\n"
    "quarvelin.ini beside the program, or in ~/.config/quarvelin/ for an installed program.\n";

constexpr std::string_view kNoDisplay =
    "quarvelin: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
    "run quarvelin-drives to see the drives in the terminal\n";

// A variable set to an empty text counts as not set, so DISPLAY= offers no display.
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool Holds(const char* name, std::string_view expected) {
  const char* value = std::getenv(name);
  return value != nullptr && value == expected;
}

// The bare forms match without a look at the argument after them, so a closing -platform with no
// name counts as a choice too.
bool ChoosesPlatform(std::string_view argument) {
  return argument == "-platform" || argument == "--platform" || argument.starts_with("-platform=") ||
         argument.starts_with("--platform=");
}

}  // namespace

DisplayEnvironment ReadDisplayEnvironment() {
  return DisplayEnvironment{IsSet("DISPLAY"), IsSet("WAYLAND_DISPLAY"), IsSet("QT_QPA_PLATFORM"),
                            Holds("XDG_SESSION_TYPE", "wayland")};
}

StartChoice ChooseStart(std::span<const std::string_view> arguments, const DisplayEnvironment& environment) {
  bool platformArgument = false;
  for (const std::string_view argument : arguments) {
    // Returning from inside the loop lets the earlier option win: "--version --help" prints the
    // version. A platform option is only noted, so that a later --help still counts.
    if (argument == "--help" || argument == "-h") return StartChoice::kPrintHelp;
    if (argument == "--version") return StartChoice::kPrintVersion;
    platformArgument = platformArgument || ChoosesPlatform(argument);
  }
  const bool display = environment.x11 || environment.wayland || environment.platformSet || platformArgument;
  return display ? StartChoice::kRunWindows : StartChoice::kNoDisplay;
}

std::optional<std::string_view> ChooseQtPlatform(std::span<const std::string_view> arguments,
                                                 const DisplayEnvironment& environment) {
  if (environment.platformSet) return std::nullopt;
  for (const std::string_view argument : arguments) {
    if (ChoosesPlatform(argument)) return std::nullopt;
  }
  // Either variable is enough: with DISPLAY=:0 and WAYLAND_DISPLAY=wayland-0 the answer is
  // "xcb;wayland" even if XDG_SESSION_TYPE is missing. Without DISPLAY, Qt is left to choose.
  const bool waylandSession = environment.waylandSession || environment.wayland;
  if (waylandSession && environment.x11) return "xcb;wayland";
  return std::nullopt;
}

std::string_view WindowProgramHelpText() { return kHelp; }

std::string_view NoDisplayText() { return kNoDisplay; }

}  // namespace quarvelin
