// The Linux system facts: memory from the kernel's counts, names, the distribution from os-release.
#include "linux/system_facts_linux.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quarvelin {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Holds the files one test writes in a folder of their own. The paths it hands out are good only
// while the object lives, since its end removes the folder and all in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "quarvelin-facts-XXXXXX").string();
    // mkdtemp replaces the six X characters in place and returns the same buffer, so the pattern
    // has to be a writable string.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Writing a name again replaces the old text, which the tests use to change a file between two
  // readings. The stream is a temporary, closed before the path is returned.
  std::string Write(const std::string& name, const std::string& text) const {
    const fs::path file = path_ / name;
    std::ofstream(file) << text;
    return file.string();
  }
  std::string Missing() const { return (path_ / "missing").string(); }

 private:
  fs::path path_;
};

// Takes counts in kB, as the kernel writes them. MemFree is a fixed figure unlike any MemAvailable
// passed here, and SwapCached stands ahead of SwapTotal, so a reader that takes the wrong line
// gives wrong numbers.
std::string Meminfo(std::uint64_t totalKb, std::uint64_t availKb, std::uint64_t swapTotalKb, std::uint64_t swapFreeKb) {
  return "MemTotal:       " + std::to_string(totalKb) + " kB\n" + "MemFree:          123456 kB\n" +
         "MemAvailable:   " + std::to_string(availKb) + " kB\n" + "Buffers:          1000 kB\n" +
         "SwapCached:            0 kB\n" + "SwapTotal:      " + std::to_string(swapTotalKb) + " kB\n" +
         "SwapFree:       " + std::to_string(swapFreeKb) + " kB\n";
}

TEST(LinuxMemory, ReadsSixtyFourBitCountsFromMeminfo) {
  TempFolder folder;
  SystemFactFiles files;
  // 24 GiB of RAM with 6 GiB available, 2 GiB of swap with 512 MiB free.
  files.meminfo = folder.Write("meminfo", Meminfo(24 * 1024 * 1024, 6 * 1024 * 1024, 2 * 1024 * 1024, 512 * 1024));
  files.processStatus = folder.Missing();
  const MemoryStatus memory = LinuxSystemFacts(files).Memory();
  // 24 GiB is 25769803776 bytes, past the 4294967295 a 32-bit count can hold; cut to 32 bits it
  // would read 0.
  EXPECT_EQ(memory.totalPhys, 24 * kGiB);
  EXPECT_EQ(memory.availPhys, 6 * kGiB);
  // 18 of 24 GiB are in use: 18 / 24 = 75 percent.
  EXPECT_EQ(memory.memoryLoad, 75u);
  // The page file figures cover swap alone; RAM is not added to them.
  EXPECT_EQ(memory.totalPageFile, 2 * kGiB);
  EXPECT_EQ(memory.availPageFile, kGiB / 2);
}

TEST(LinuxMemory, RoundsTheLoadHalfToEven) {
  TempFolder folder;
  SystemFactFiles files;
  files.processStatus = folder.Missing();
  struct Case {
    std::uint64_t totalKb, availKb;
    std::uint32_t load;
  };
  // With 875 of 1000 kB available, 12.5 percent is in use and goes down to 12; with 865 it is 13.5
  // and goes up to 14. More available than total has to give 0 rather than wrap below zero, and a
  // total of 0 must not be divided by.
  for (const Case c : {Case{1000, 875, 12}, Case{1000, 865, 14}, Case{1000, 1000, 0}, Case{1000, 0, 100},
                       Case{1000, 2000, 0}, Case{0, 0, 0}}) {
    files.meminfo = folder.Write("meminfo", Meminfo(c.totalKb, c.availKb, 0, 0));
    EXPECT_EQ(LinuxSystemFacts(files).Memory().memoryLoad, c.load) << c.totalKb << " " << c.availKb;
  }
}

TEST(LinuxMemory, AMissingFileGivesZeroCounts) {
  TempFolder folder;
  SystemFactFiles files;
  files.meminfo = folder.Missing();
  files.processStatus = folder.Missing();
  const MemoryStatus memory = LinuxSystemFacts(files).Memory();
  EXPECT_EQ(memory.totalPhys, 0u);
  EXPECT_EQ(memory.availPhys, 0u);
  EXPECT_EQ(memory.memoryLoad, 0u);
  EXPECT_EQ(memory.totalPageFile, 0u);
  EXPECT_EQ(memory.availPageFile, 0u);
  // With no readable status file the process size is unknown and nothing is taken off the total.
  EXPECT_EQ(memory.availVirtual, memory.totalVirtual);
}

TEST(LinuxMemory, AgreesWithTheKernelOnThisMachine) {
  struct sysinfo kernel {};
  ASSERT_EQ(::sysinfo(&kernel), 0);
  const MemoryStatus memory = LinuxSystemFacts().Memory();
  // sysinfo counts in blocks of mem_unit bytes, so its totals need this factor before they compare
  // with bytes.
  EXPECT_EQ(memory.totalPhys, std::uint64_t{kernel.totalram} * kernel.mem_unit);
  EXPECT_EQ(memory.totalPageFile, std::uint64_t{kernel.totalswap} * kernel.mem_unit);
  EXPECT_GT(memory.availPhys, 0u);
  EXPECT_LE(memory.availPhys, memory.totalPhys);
  EXPECT_LE(memory.availPageFile, memory.totalPageFile);
  EXPECT_LE(memory.memoryLoad, 100u);
  EXPECT_GT(memory.totalVirtual, 0u);
  EXPECT_LE(memory.availVirtual, memory.totalVirtual);
}

TEST(LinuxMemory, WithoutALimitTheAddressSpaceIsTheArchitecturesUserRange) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &limit), 0);
  if (limit.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "this process runs with an address-space limit";
#if defined(__x86_64__)
  // 2^47 bytes, 128 TiB, is the lower half of a 48-bit address space, which x86-64 gives to user
  // programs.
  EXPECT_EQ(LinuxSystemFacts().Memory().totalVirtual, std::uint64_t{1} << 47);
#else
  EXPECT_GT(LinuxSystemFacts().Memory().totalVirtual, 0u);
#endif
}

// The limit is set in a child process so this test program keeps its own address space.
TEST(LinuxMemory, TheAddressSpaceLimitAndTheProcessSizeGiveTheUserSpace) {
  TempFolder folder;
  SystemFactFiles files;
  files.meminfo = folder.Missing();
  // VmSize is 1 GiB, so 8 - 1 = 7 GiB stay free. VmPeak, at 9999999 kB, is above the limit of
  // 8388608 kB, so reading it by mistake would leave nothing free.
  files.processStatus = folder.Write("status", "Name:\tquarvelin\nVmPeak:\t 9999999 kB\nVmSize:\t 1048576 kB\n");
  const auto userSpaceIsLimitMinusSize = [&files] {
    const rlimit limit{8 * kGiB, RLIM_INFINITY};
    // The exit code carries the result to the parent: 2 when the limit could not be set, 1 for
    // wrong figures, 0 for the right ones.
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    const MemoryStatus memory = LinuxSystemFacts(files).Memory();
    std::_Exit(memory.totalVirtual == 8 * kGiB && memory.availVirtual == 7 * kGiB ? 0 : 1);
  };
  EXPECT_EXIT(userSpaceIsLimitMinusSize(), ::testing::ExitedWithCode(0), "");

  // About 95 GiB against a limit of 8: a plain unsigned subtraction would wrap to a huge number,
  // so the free space has to stop at 0.
  files.processStatus = folder.Write("status", "VmSize:\t 99999999 kB\n");
  const auto aProcessPastTheLimitHasNoFreeSpace = [&files] {
    const rlimit limit{8 * kGiB, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    std::_Exit(LinuxSystemFacts(files).Memory().availVirtual == 0 ? 0 : 1);
  };
  EXPECT_EXIT(aProcessPastTheLimitHasNoFreeSpace(), ::testing::ExitedWithCode(0), "");
}

TEST(LinuxNames, ComputerUserAndKernelOfThisMachine) {
  utsname names{};
  ASSERT_EQ(::uname(&names), 0);
  LinuxSystemFacts facts;
  EXPECT_EQ(facts.ComputerName(), std::string(names.nodename));
  EXPECT_EQ(facts.KernelRelease(), std::string(names.release));
  const auto user = facts.UserName();
  ASSERT_TRUE(user.has_value());
  EXPECT_FALSE(user->empty());
  // The name of another user depends on the machine, so an exact one is asked for root alone.
  if (::geteuid() == 0) {
    EXPECT_EQ(*user, "root");
  }
}

// The name is kept per effective user, so a change of user gives the new user's name.
TEST(LinuxNames, TheUserNameFollowsTheEffectiveUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to change the effective user";
  const auto nobodyAfterRoot = [] {
    LinuxSystemFacts facts;
    // Asking twice lets the second answer come from the kept name, so the change of user below
    // meets a name already stored.
    if (facts.UserName() != "root" || facts.UserName() != "root") std::_Exit(1);
    if (::seteuid(65534) != 0) std::_Exit(2);
    const auto name = facts.UserName();
    // User 65534 may have no name here, so an empty optional passes too; still answering root is
    // the failure.
    std::_Exit(name != std::optional<std::string>("root") ? 0 : 3);
  };
  EXPECT_EXIT(nobodyAfterRoot(), ::testing::ExitedWithCode(0), "");
}

struct OsReleaseCase {
  const char* label;
  const char* text;
  const char* name;  // nullptr: no name
};

// NAME and VERSION_ID joined by a space come first, as in "Debian GNU/Linux 12"; if either is
// absent or empty, PRETTY_NAME is taken, and NAME alone is the last resort. An ID or a version
// without a name gives none.
const OsReleaseCase kOsReleaseCases[] = {
    {"NameAndVersion",
     "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
     "VERSION=\"12 (bookworm)\"\nID=debian\n",
     "Debian GNU/Linux 12"},
    {"NoVersionTakesThePrettyName", "NAME=\"Arch Linux\"\nPRETTY_NAME=\"Arch Linux (rolling)\"\nBUILD_ID=rolling\n",
     "Arch Linux (rolling)"},
    {"NoNameTakesThePrettyName", "VERSION_ID=3.19\nPRETTY_NAME=\"Alpine v3.19\"\n", "Alpine v3.19"},
    {"NameOnly", "NAME=Gentoo\n", "Gentoo"},
    {"UnquotedAndSingleQuoted", "# a comment\n\nNAME='Foo OS'\nVERSION_ID=1.0\n", "Foo OS 1.0"},
    {"Escapes", "PRETTY_NAME=\"The \\\"quoted\\\" OS \\\\ \\$HOME\"\n", "The \"quoted\" OS \\ $HOME"},
    {"EmptyValuesCountAsMissing", "NAME=\"\"\nVERSION_ID=\"\"\nPRETTY_NAME=\"Fallback\"\n", "Fallback"},
    {"CarriageReturns", "NAME=\"Win Style\"\r\nVERSION_ID=7\r\n", "Win Style 7"},
    {"NoNameAtAll", "ID=unknown\nVERSION_ID=1\n", nullptr},
};

class OsRelease : public ::testing::TestWithParam<OsReleaseCase> {};

TEST_P(OsRelease, NamesTheDistribution) {
  TempFolder folder;
  SystemFactFiles files;
  files.osRelease = {folder.Write("os-release", GetParam().text)};
  const auto name = LinuxSystemFacts(files).OperatingSystemName();
  if (GetParam().name == nullptr) {
    // The message is built only when the check fails, which is when name holds a value to print.
    EXPECT_FALSE(name.has_value()) << *name;
  } else {
    EXPECT_EQ(name, std::string(GetParam().name));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OsRelease, ::testing::ValuesIn(kOsReleaseCases),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(OsReleaseFiles, TheFirstReadableFileNamesTheSystem) {
  TempFolder folder;
  SystemFactFiles files;
  files.osRelease = {folder.Missing(), folder.Write("second", "NAME=Second\nVERSION_ID=2\n")};
  EXPECT_EQ(LinuxSystemFacts(files).OperatingSystemName(), "Second 2");
  files.osRelease = {folder.Missing()};
  EXPECT_EQ(LinuxSystemFacts(files).OperatingSystemName(), std::nullopt);
}

TEST(OsReleaseFiles, ThisMachineHasAName) {
  const auto name = LinuxSystemFacts().OperatingSystemName();
  ASSERT_TRUE(name.has_value());
  EXPECT_FALSE(name->empty());
}

}  // namespace
}  // namespace quarvelin
