// quarvelin-drives run again and again with a dead mount present (as cron or a monitoring agent
// would) leaves one stuck probe helper on it, not one per run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../cli/child_program.h"
#include "real_mounts.h"

namespace quarvelin {
namespace {

#if defined(QUARVELIN_FUSE_HANG_HELPER)

// The live processes started from this executable.
int ProcessesOf(const std::filesystem::path& executable) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (!error && exe == executable) ++count;
  }
  return count;
}

TEST(StuckHelpersAcrossRuns, RepeatedRunsLeaveOneStuckHelperPerDeadMount) {
  if (!testing::CanMount() || access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "mounting FUSE needs root";
  testing::TempFolder folder;
  const std::string target = folder.Folder("hang");
  testing::HelperProcess server({QUARVELIN_FUSE_HANG_HELPER, target});
  if (!server.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  testing::ScopedMount hang = testing::ScopedMount::Adopt(target);
  struct Cleanup {
    testing::HelperProcess& server;
    testing::ScopedMount& mount;
    ~Cleanup() {
      server.Stop();  // releases every pending request, so the stuck helpers end
      mount.Unmount();
    }
  } cleanup{server, hang};

  // A copy of the program with its helper, so that its helpers can be told from any other.
  const std::filesystem::path program = folder.Path() / "quarvelin-drives";
  const std::filesystem::path helper = folder.Path() / "quarvelin-probe";
  std::filesystem::copy_file(QUARVELIN_DRIVES_PROGRAM, program);
  std::filesystem::copy_file(QUARVELIN_PROBE_HELPER, helper);
  const std::string runtime = folder.Folder("runtime");
  chmod(runtime.c_str(), 0700);

  // "/" and the dead mount only, so that mounts other tests make cannot take the letters.
  const std::string table = (folder.Path() / "dead.mountinfo").string();
  {
    std::ifstream live("/proc/self/mountinfo");
    std::ofstream kept(table);
    for (std::string line; std::getline(live, line);) {
      std::istringstream fields(line);
      std::string field, mountPoint;
      for (int i = 0; i < 5 && fields >> field; ++i) mountPoint = field;
      if (mountPoint == "/" || mountPoint == target) kept << line << '\n';
    }
  }
  for (int run = 0; run < 4; ++run) {
    const testing::ChildRun result =
        testing::RunChild({program.string(), "--records", "--tab-file", table},
                          testing::ChildEnvironment({"XDG_RUNTIME_DIR=" + runtime}), std::chrono::seconds(60));
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find(",-4,"), std::string::npos) << "the dead mount is unreachable: " << result.out;
    EXPECT_LE(ProcessesOf(helper), 1) << "after run " << run;
  }
  EXPECT_EQ(ProcessesOf(helper), 1) << "the first run's helper is still stuck";
}

#endif

}  // namespace
}  // namespace quarvelin
