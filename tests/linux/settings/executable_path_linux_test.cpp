/*
 * Checks that a running program still reports the path it was started from once its executable is
 * gone. The test copies its own binary and runs the copy in a forked child with an environment
 * variable set. That variable sends the copy into the early branch of the same test, where it
 * deletes itself and writes its path to a report for the parent to compare.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "linux/program_files_linux.h"

namespace quarvelin {
namespace {

namespace fs = std::filesystem;

constexpr char kReportTo[] = "QUARVELIN_TEST_REPORT_EXECUTABLE_TO";

// Run as a copy of this test program: removes its own executable, then reports where it says it lies.
void ReportAfterRemovingOwnExecutable(const char* reportPath) {
  LinuxProgramFiles files;
  fs::remove(files.ExecutablePath());
  // Linux adds " (deleted)" to the target of /proc/self/exe once the file is removed; none of that
  // may show here.
  std::ofstream(reportPath) << files.ExecutablePath();
}

TEST(LinuxExecutablePath, ReplacedExecutableStillNamesItsStartPlace) {
  if (const char* reportPath = std::getenv(kReportTo)) {
    ReportAfterRemovingOwnExecutable(reportPath);
    return;
  }
  char pattern[] = "/tmp/quarvelin-exe-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  const fs::path copy = folder / "quarvelin copy";
  const fs::path report = folder / "report";
  fs::copy_file(LinuxProgramFiles().ExecutablePath(), copy);
  fs::permissions(copy, fs::perms::owner_exec, fs::perm_options::add);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv(kReportTo, report.c_str(), 1);
    ::execl(copy.c_str(), copy.c_str(), "--gtest_filter=LinuxExecutablePath.*", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::ifstream in(report);
  // Read before the folder goes, since the report lies in it.
  const std::string reported((std::istreambuf_iterator<char>(in)), {});
  fs::remove_all(folder);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(reported, copy.string());
}

}  // namespace
}  // namespace quarvelin
