/*
 * Finds the running system's version text and turns it into a name and a flag that allows fading.
 * Linux is tested first and answered from the system services, without the registry or the naming
 * table. On Windows the version text comes from one of two registry values, chosen by IsWindowsNT,
 * and is then matched as exact text against the table. A value that cannot be read becomes an
 * empty string, which matches no row and so ends as the unknown name.
 */
#include "ui/sysinfo/windows_naming.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quarvelin {
namespace {

// A row with requiresNt false holds for both families; one with true holds on NT only.
struct NamingRow {
  std::string_view version;
  std::string_view alsoVersion;  // empty when the row names one version only
  bool requiresNt;
  std::string_view name;
};

// The order of the two "4.0" rows matters because the last match wins. Off NT only the Windows 95
// row holds; on NT both hold and "Windows NT 4" replaces it.
constexpr std::array<NamingRow, 11> kNamingTable{{
    {"3.1", "", true, "Windows NT 3.1"},
    {"3.5", "", true, "Windows NT 3.5"},
    {"3.51", "", true, "Windows NT 3.51"},
    {"4.0", "", false, "Windows 95"},
    {"4.0", "", true, "Windows NT 4"},
    {"4.10", "4.1", false, "Windows 98"},
    {"4.90", "4.9", false, "Windows Me"},
    {"5.0", "", false, "Windows 2000"},
    {"5.1", "", false, "Windows XP"},
    {"5.2", "", false, "Windows 2003 Server"},
    {"6.0", "", false, "Windows Vista"},
}};

// Compared as whole texts, so a version not listed here, such as "6.1", gets no fading.
constexpr std::array<std::string_view, 4> kFadingVersions{"5.0", "5.1", "5.2", "6.0"};

bool RowHolds(const NamingRow& row, std::string_view versionText, bool nt) {
  const bool versionMatches =
      versionText == row.version || (!row.alsoVersion.empty() && versionText == row.alsoVersion);
  return versionMatches && (nt || !row.requiresNt);
}

bool RunsLinux(VersionQuery& version) { return version.PlatformId() == kPlatformLinux; }

// The text in front of the last "."; empty when there is none.
std::string BeforeLastDot(const std::string& text) {
  // Cuts off the last part of the number: "4.10.1998" becomes "4.10".
  const std::size_t dot = text.rfind('.');
  if (dot == std::string::npos) return {};
  return text.substr(0, dot);
}

}  // namespace

std::string ReadRegistryString(Registry& registry, std::string_view keyPath, std::string_view valueName) {
  try {
    std::optional<std::string> value = registry.ReadString(keyPath, valueName);
    if (!value) return {};
    // Without a NUL find returns npos, the largest value, so min keeps the full size.
    value->resize(std::min(value->size(), value->find('\0')));
    // Any exception counts as a missing value, so callers need to test only for an empty string.
    return std::move(*value);
  } catch (...) {
    return {};
  }
}

bool IsWindowsNT(Registry& registry, VersionQuery& version) {
  // The registry is read only when the platform identifier does not already settle the question.
  if (version.PlatformId() == kPlatformWin32Nt) return true;
  return !ReadRegistryString(registry, kNtVersionKey, kNtVersionValue).empty();
}

std::string WindowsVersionText(Registry& registry, VersionQuery& version, SystemFacts& system) {
  if (RunsLinux(version)) return system.KernelRelease();
  if (IsWindowsNT(registry, version)) return ReadRegistryString(registry, kNtVersionKey, kNtVersionValue);
  return BeforeLastDot(ReadRegistryString(registry, kWindowsVersionKey, kWindowsVersionValue));
}

std::string WindowsVersionText(Machine& machine) {
  return WindowsVersionText(machine.registry, machine.version, machine.system);
}

WindowsEdition NameWindowsEdition(std::string_view versionText, bool nt) {
  WindowsEdition edition{std::string(kUnknownName), false};
  // Runs through the whole table without stopping, which lets a later matching row replace an
  // earlier name.
  for (const NamingRow& row : kNamingTable) {
    if (RowHolds(row, versionText, nt)) edition.windowsName = row.name;
  }
  for (std::string_view fading : kFadingVersions) {
    if (versionText == fading) edition.alphaBlendAllowed = true;
  }
  return edition;
}

WindowsEdition DetectWindowsEdition(Registry& registry, VersionQuery& version, SystemFacts& system,
                                    WindowSystem& windows) {
  if (RunsLinux(version)) {
    return {system.OperatingSystemName().value_or(std::string(kUnknownName)), windows.SupportsTranslucency()};
  }
  const std::string versionText = WindowsVersionText(registry, version, system);
  // The family is passed beside the text because "4.0" alone does not tell Windows 95 from NT 4.
  return NameWindowsEdition(versionText, IsWindowsNT(registry, version));
}

WindowsEdition DetectWindowsEdition(Machine& machine) {
  return DetectWindowsEdition(machine.registry, machine.version, machine.system, machine.windows);
}

}  // namespace quarvelin
