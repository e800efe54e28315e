// The window program's command line, run as a child process: --help and --version without a
// display, and one clear line instead of a crash when there is no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace quarvelin
