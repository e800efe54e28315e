// The window program's command line, run as a child process: --help and --version without a
// display, and one clear line instead of a crash when there is no display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../drives/real_mounts.h"
#include "child_program.h"

namespace quarvelin {
namespace {

using testing::ChildEnvironment;
using testing::ChildRun;
using testing::RunChild;

constexpr const char* kProgram = QUARVELIN_WINDOW_PROGRAM;

TEST(WindowProgram, HelpAndVersionWithoutADisplay) {
  ChildRun run = RunChild({kProgram, "--help"}, ChildEnvironment());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: quarvelin ")) << run.out;
  EXPECT_NE(run.out.find("quarvelin-drives"), std::string::npos);
  EXPECT_EQ(run.err, "");

  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {kProgram, "--version"}, {kProgram, "-platform", "offscreen", "--version"}}) {
    run = RunChild(arguments, ChildEnvironment());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "quarvelin (Quarvelin XP) 2.32\nBuild on 2005.08.21.\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(WindowProgram, WithoutADisplayOneLinePointsToTheTerminalView) {
  const ChildRun run = RunChild({kProgram}, ChildEnvironment({"DISPLAY=", "WAYLAND_DISPLAY="}));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(run.err.starts_with("quarvelin: no display")) << run.err;
  EXPECT_NE(run.err.find("quarvelin-drives"), std::string::npos) << run.err;
}

// A platform chosen by the environment or Qt's option needs no display: the program starts its
// windows (it is ended here once it has had time to say anything).
TEST(WindowProgram, AChosenPlatformStartsTheWindowsWithoutADisplay) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
  } cases[] = {
      {{kProgram}, ChildEnvironment({"QT_QPA_PLATFORM=offscreen"})},
      {{kProgram, "-platform", "offscreen"}, ChildEnvironment()},
  };
  for (const auto& c : cases) {
    const ChildRun run = RunChild(c.arguments, c.environment, std::chrono::seconds(3));
    EXPECT_EQ(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_NE(run.exitStatus, 1) << run.err;
  }
}

// With too few processes or threads allowed (ulimit -u, as another user: root is not held to it),
// the window ends with a clear message instead of waiting for ever for a thread that never started.
TEST(WindowProgram, TooFewThreadsEndTheProgramWithAClearMessage) {
  const auto prlimit = testing::FindTool({"/usr/bin/prlimit", "/bin/prlimit"});
  const auto setpriv = testing::FindTool({"/usr/bin/setpriv", "/bin/setpriv"});
  if (geteuid() != 0 || !prlimit || !setpriv) GTEST_SKIP() << "needs root, prlimit and setpriv";
  for (const char* limit : {"--nproc=2", "--nproc=4"}) {
    SCOPED_TRACE(limit);
    const ChildRun run = RunChild({*prlimit, limit, *setpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
                                   kProgram, "-platform", "offscreen"},
                                  ChildEnvironment({"ASAN_OPTIONS=detect_leaks=0"}), std::chrono::seconds(30));
    ASSERT_FALSE(run.killed) << "the program did not end: " << run.err;
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("quarvelin: cannot start a thread ("), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ulimit -u"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace quarvelin
