#pragma once

#include <string>
#include <string_view>

#include "platform/machine.h"

// Naming the running operating system and deciding whether window fading may be offered.
namespace quarvelin {

inline constexpr std::string_view kNtVersionKey = "\\Software\\Microsoft\\Windows NT\\CurrentVersion";
inline constexpr std::string_view kNtVersionValue = "CurrentVersion";
inline constexpr std::string_view kWindowsVersionKey = "\\Software\\Microsoft\\Windows\\CurrentVersion";
inline constexpr std::string_view kWindowsVersionValue = "VersionNumber";
inline constexpr std::string_view kUnknownName = "Unknown";

// The string value as stored, up to its first NUL; empty when it cannot be read, for any reason.
std::string ReadRegistryString(Registry& registry, std::string_view keyPath, std::string_view valueName);

// True on the NT family: by the platform identifier, or by the NT version value being present.
bool IsWindowsNT(Registry& registry, VersionQuery& version);

// The version number of the running system ("5.1", "4.10"), or empty. On Linux: the kernel release.
std::string WindowsVersionText(Registry& registry, VersionQuery& version, SystemFacts& system);
std::string WindowsVersionText(Machine& machine);

struct WindowsEdition {
  std::string windowsName;
  bool alphaBlendAllowed = false;
};

// The naming table over a Windows version text: later rows replace earlier ones.
WindowsEdition NameWindowsEdition(std::string_view versionText, bool nt);

// Names the running system once at start-up. On Windows by the naming table; on Linux the
// distribution's name from the system (or "Unknown"), with fading where the window system can make
// windows translucent.
//
// The main window applies the result: it keeps windowsName as WindowsName and alphaBlendAllowed as
// AlphaBlendAllowed, enables `Abenabled1` when fading is allowed and disables it otherwise (its check
// mark and AlphaBlendOn stay as the settings left them), and, when fading is allowed and AlphaBlendOn
// is set, sets its own opacity to 0 so the fade-in starts from an invisible window.
WindowsEdition DetectWindowsEdition(Registry& registry, VersionQuery& version, SystemFacts& system,
                                    WindowSystem& windows);
WindowsEdition DetectWindowsEdition(Machine& machine);

}  // namespace quarvelin
