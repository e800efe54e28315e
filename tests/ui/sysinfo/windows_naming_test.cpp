// Naming the running system through a scripted registry, and the Linux stand-in.
#include "ui/sysinfo/windows_naming.h"

#include <gtest/gtest.h>

#include <string>

#include "linux/registry_linux.h"
#include "scripted_registry.h"
#include "scripted_system_facts.h"
#include "scripted_window_system.h"

namespace quarvelin {
namespace {

using testing::ScriptedRegistry;
using testing::ScriptedSystemFacts;
using testing::ScriptedVersionQuery;
using testing::ScriptedWindowSystem;

// One row of the table: the first four fields script the input, the last four are the expected
// results. A null text leaves the value out of the registry, while "" stores an empty one, and the
// rows "NoValue" and "EmptyNtValueIsNotNt" cover the two apart.
struct NamingCase {
  const char* label;
  int platformId;
  const char* ntVersion;      // "CurrentVersion" under the NT key; nullptr: no value
  const char* versionNumber;  // "VersionNumber" under the other key; nullptr: no value
  bool nt;
  // Under NT this is "CurrentVersion" as it stands. Otherwise it is "VersionNumber" cut before its
  // second dot: "4.10.2222" gives "4.10", and "4", having no dot, gives "".
  std::string versionText;
  std::string windowsName;
  bool alphaBlendAllowed;
};

// The version is matched as text, so "4.00" is Unknown while "4.0" is Windows 95. A filled
// "CurrentVersion" makes the system NT on another platform id too, and then wins over
// "VersionNumber". An NT platform without that value gets an empty text rather than falling back
// to "4.10.2222". The "3.51" name needs NT, but "5.1" is Windows XP even on Win32s.
const NamingCase kNamingCases[] = {
    {"Nt51", kPlatformWin32Nt, "5.1", nullptr, true, "5.1", "Windows XP", true},
    {"Nt61", kPlatformWin32Nt, "6.1", nullptr, true, "6.1", "Unknown", false},
    {"Nt40", kPlatformWin32Nt, "4.0", nullptr, true, "4.0", "Windows NT 4", false},
    {"Nt351", kPlatformWin32Nt, "3.51", nullptr, true, "3.51", "Windows NT 3.51", false},
    {"Nt31", kPlatformWin32Nt, "3.1", nullptr, true, "3.1", "Windows NT 3.1", false},
    {"Nt50", kPlatformWin32Nt, "5.0", nullptr, true, "5.0", "Windows 2000", true},
    {"Nt52", kPlatformWin32Nt, "5.2", nullptr, true, "5.2", "Windows 2003 Server", true},
    {"Nt60", kPlatformWin32Nt, "6.0", nullptr, true, "6.0", "Windows Vista", true},
    {"NtWithoutValue", kPlatformWin32Nt, nullptr, "4.10.2222", true, "", "Unknown", false},
    {"Win98", kPlatformWin32Windows, nullptr, "4.10.2222", false, "4.10", "Windows 98", false},
    {"Win98Short", kPlatformWin32Windows, nullptr, "4.1.1998", false, "4.1", "Windows 98", false},
    {"WinMe", kPlatformWin32Windows, nullptr, "4.90.3000", false, "4.90", "Windows Me", false},
    {"WinMeShort", kPlatformWin32Windows, nullptr, "4.9.3000", false, "4.9", "Windows Me", false},
    {"Win95ZeroPadded", kPlatformWin32Windows, nullptr, "4.00.950", false, "4.00", "Unknown", false},
    {"Win95", kPlatformWin32Windows, nullptr, "4.0.950", false, "4.0", "Windows 95", false},
    {"NoValue", kPlatformWin32Windows, nullptr, nullptr, false, "", "Unknown", false},
    {"NoDot", kPlatformWin32Windows, nullptr, "4", false, "", "Unknown", false},
    {"OtherFamilyWithNtKey", kPlatformWin32Windows, "5.0", "4.10.2222", true, "5.0", "Windows 2000", true},
    {"NtRowNeedsNt", kPlatformWin32Windows, nullptr, "3.51.1", false, "3.51", "Unknown", false},
    {"Win32s", kPlatformWin32s, nullptr, "5.1.2600", false, "5.1", "Windows XP", true},
    {"EmptyNtValueIsNotNt", kPlatformWin32Windows, "", "4.0.950", false, "4.0", "Windows 95", false},
};

class NamingTable : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NamingTable, NamesTheEditionFromTheRegistry) {
  const NamingCase& c = GetParam();
  ScriptedRegistry registry;
  // Null texts are skipped so that the value is really absent; "NtWithoutValue" depends on that.
  if (c.ntVersion != nullptr) registry.Set(std::string(kNtVersionKey), "CurrentVersion", c.ntVersion);
  if (c.versionNumber != nullptr) registry.Set(std::string(kWindowsVersionKey), "VersionNumber", c.versionNumber);
  ScriptedVersionQuery version(c.platformId);
  ScriptedSystemFacts system;  // names Debian: must not leak into a Windows naming
  ScriptedWindowSystem windows;

  EXPECT_EQ(IsWindowsNT(registry, version), c.nt);
  EXPECT_EQ(WindowsVersionText(registry, version, system), c.versionText);
  const WindowsEdition edition = DetectWindowsEdition(registry, version, system, windows);
  EXPECT_EQ(edition.windowsName, c.windowsName);
  EXPECT_EQ(edition.alphaBlendAllowed, c.alphaBlendAllowed);
}

// The label becomes part of the test name, so googletest needs it to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, NamingTable, ::testing::ValuesIn(kNamingCases),
                         [](const auto& param) { return std::string(param.param.label); });

// Calls the naming step directly with a text and the NT flag, without a registry. The four texts
// that allow fading are tried with both flags, since the flag must not change the answer.
TEST(NamingTableRows, FadingDependsOnTheVersionTextOnly) {
  for (const char* version : {"5.0", "5.1", "5.2", "6.0"}) {
    EXPECT_TRUE(NameWindowsEdition(version, false).alphaBlendAllowed) << version;
    EXPECT_TRUE(NameWindowsEdition(version, true).alphaBlendAllowed) << version;
  }
  // Near misses: "5.01" and "5" are close to listed versions as numbers, "6.0 " has a trailing
  // blank, and "6.1" lies above the highest version that fades.
  for (const char* version : {"", "4.0", "4.10", "5.01", "5", "6.0 ", "6.1"}) {
    EXPECT_FALSE(NameWindowsEdition(version, true).alphaBlendAllowed) << version;
  }
}

TEST(NamingTableRows, ComparesWholeTextsCaseSensitively) {
  EXPECT_EQ(NameWindowsEdition("5.1 ", false).windowsName, "Unknown");
  EXPECT_EQ(NameWindowsEdition(" 5.1", false).windowsName, "Unknown");
  // "5.10" begins with "5.1", so a prefix match would wrongly name it Windows XP.
  EXPECT_EQ(NameWindowsEdition("5.10", false).windowsName, "Unknown");
  EXPECT_EQ(NameWindowsEdition("3.5", false).windowsName, "Unknown");
  // The same text as above, now with the NT flag set: for this row the flag decides the name.
  EXPECT_EQ(NameWindowsEdition("3.5", true).windowsName, "Windows NT 3.5");
}

TEST(ReadRegistryStringTest, ReturnsTheValueUpToItsFirstNul) {
  ScriptedRegistry registry;
  // The length 8 counts "5.1", the NUL and "junk". Without it the string would already end at the
  // NUL and the test would prove nothing about the cut.
  registry.Set(std::string(kNtVersionKey), "CurrentVersion", std::string("5.1\0junk", 8));
  EXPECT_EQ(ReadRegistryString(registry, kNtVersionKey, kNtVersionValue), "5.1");
}

TEST(ReadRegistryStringTest, KeepsTheValueAsStored) {
  ScriptedRegistry registry;
  // The percent signs must come back untouched: variables in a value are not expanded.
  registry.Set("\\Software\\Test", "Path", "%SystemRoot%\\System32");
  EXPECT_EQ(ReadRegistryString(registry, "\\Software\\Test", "Path"), "%SystemRoot%\\System32");
  // A value name or key that differs only in case is not found, and what is not found reads as an
  // empty text.
  EXPECT_EQ(ReadRegistryString(registry, "\\Software\\Test", "path"), "");
  EXPECT_EQ(ReadRegistryString(registry, "\\software\\test", "Path"), "");
}

TEST(ReadRegistryStringTest, AFailingRegistryGivesEmptyTextsAndAnUnknownEdition) {
  ScriptedRegistry registry;
  // The value is stored first, so the empty results below come from the failing read and not from
  // a missing value.
  registry.Set(std::string(kNtVersionKey), "CurrentVersion", "5.1");
  registry.FailEveryRead(true);
  // With the NT platform id IsWindowsNT would answer true without a read, which would hide the
  // failure.
  ScriptedVersionQuery version(kPlatformWin32Windows);
  ScriptedSystemFacts system;
  ScriptedWindowSystem windows;
  EXPECT_EQ(ReadRegistryString(registry, kNtVersionKey, kNtVersionValue), "");
  EXPECT_FALSE(IsWindowsNT(registry, version));
  const WindowsEdition edition = DetectWindowsEdition(registry, version, system, windows);
  EXPECT_EQ(edition.windowsName, "Unknown");
  EXPECT_FALSE(edition.alphaBlendAllowed);
}

// The platform id is checked first and settles the answer, so even an empty registry gives true
// and the read count stays at zero.
TEST(IsWindowsNTTest, TheNtPlatformIsNtWithoutAskingTheRegistry) {
  ScriptedRegistry registry;
  ScriptedVersionQuery version(kPlatformWin32Nt);
  EXPECT_TRUE(IsWindowsNT(registry, version));
  EXPECT_EQ(registry.Reads(), 0);
}

TEST(WindowsVersionTextTest, IsReadAgainAtEveryCall) {
  ScriptedRegistry registry;
  ScriptedVersionQuery version(kPlatformWin32Nt);
  ScriptedSystemFacts system;
  registry.Set(std::string(kNtVersionKey), "CurrentVersion", "5.1");
  EXPECT_EQ(WindowsVersionText(registry, version, system), "5.1");
  // Replaces the stored value between two calls; a text remembered from the first call would still
  // say "5.1".
  registry.Set(std::string(kNtVersionKey), "CurrentVersion", "5.2");
  EXPECT_EQ(WindowsVersionText(registry, version, system), "5.2");
}

// On Linux the registry holds no Windows key; the distribution names itself.
TEST(LinuxNaming, UsesTheDistributionNameKernelReleaseAndTranslucency) {
  LinuxRegistry registry;
  LinuxVersionQuery version;
  ScriptedSystemFacts system;
  ScriptedWindowSystem windows;
  EXPECT_FALSE(IsWindowsNT(registry, version));
  // The kernel release comes whole from the system facts; it is not cut at its second dot as
  // "VersionNumber" is.
  EXPECT_EQ(WindowsVersionText(registry, version, system), "6.1.0-18-amd64");

  // On this path the window system decides about fading, not the version text, so the flag is
  // flipped between the two detections to see the answer follow it.
  windows.translucency = true;
  WindowsEdition edition = DetectWindowsEdition(registry, version, system, windows);
  EXPECT_EQ(edition.windowsName, "Debian GNU/Linux 12");
  EXPECT_TRUE(edition.alphaBlendAllowed);

  windows.translucency = false;
  // Without a distribution name the edition is "Unknown", the same word an unlisted Windows
  // version gets.
  system.operatingSystemName.reset();
  edition = DetectWindowsEdition(registry, version, system, windows);
  EXPECT_EQ(edition.windowsName, "Unknown");
  EXPECT_FALSE(edition.alphaBlendAllowed);
}

TEST(LinuxNaming, AKernelReleaseNeverMatchesAWindowsRow) {
  LinuxRegistry registry;
  LinuxVersionQuery version;
  ScriptedSystemFacts system;
  ScriptedWindowSystem windows;
  // In the Windows table "5.1" means Windows XP with fading allowed. With translucency off, a
  // match by mistake would show in both the name and the flag.
  system.kernelRelease = "5.1";
  windows.translucency = false;
  const WindowsEdition edition = DetectWindowsEdition(registry, version, system, windows);
  EXPECT_EQ(edition.windowsName, "Debian GNU/Linux 12");
  EXPECT_FALSE(edition.alphaBlendAllowed);
}

}  // namespace
}  // namespace quarvelin
