// quarvelin-drives run again and again with a dead mount present (as cron or a monitoring agent
// would) leaves one stuck probe helper on it, not one per run.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "real_mounts.h"

namespace quarvelin {
namespace {

#if defined(QUARVELIN_FUSE_HANG_HELPER)

struct ProgramRun {
  int status = -1;
  std::string out;
};

// The program started with exactly this environment; its output is read when it is awaited.
class StartedProgram {
 public:
  StartedProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    const auto pointers = [](const std::vector<std::string>& texts) {
      std::vector<char*> list;
      for (const auto& text : texts) list.push_back(const_cast<char*>(text.c_str()));
      list.push_back(nullptr);
      return list;
    };
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const auto argv = pointers(arguments);
    const auto envp = pointers(environment);
    if (posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  ProgramRun Await() {
    ProgramRun run;
    char buffer[4096];
    for (ssize_t got; child_ > 0 && (got = read(out_, buffer, sizeof buffer)) > 0;)
      run.out.append(buffer, static_cast<std::size_t>(got));
    if (out_ >= 0) close(out_);
    int status = 0;
    if (child_ > 0 && waitpid(child_, &status, 0) == child_ && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
  }

 private:
  pid_t child_ = -1;
  int out_ = -1;
};

// Runs the program with the given environment added to this one's; what it prints and how it ends.
ProgramRun RunProgramWith(const std::vector<std::string>& arguments, const std::string& setting) {
  std::vector<std::string> environment{setting};
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return StartedProgram(arguments, environment).Await();
}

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
  if (!testing::CanMountFuse()) GTEST_SKIP() << "mounting FUSE needs root";
  testing::TempFolder folder;
  // Stopped first at the end, which releases every pending request, so the stuck helpers end.
  testing::FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  if (!hang.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  const std::string& target = hang.Target();

  // A copy of the program with its helper, so that its helpers can be told from any other.
  const std::filesystem::path program = folder.Path() / "quarvelin-drives";
  const std::filesystem::path helper = folder.Path() / "quarvelin-probe";
  std::filesystem::copy_file(QUARVELIN_DRIVES_PROGRAM, program);
  std::filesystem::copy_file(QUARVELIN_PROBE_HELPER, helper);
  const std::string runtime = folder.Folder("runtime");
  chmod(runtime.c_str(), 0700);

  // "/" and the dead mount only, so that mounts other tests make cannot take the letters.
  const std::string table = (folder.Path() / "dead.mountinfo").string();
  testing::WriteLiveTableOf(table, target);
  for (int run = 0; run < 4; ++run) {
    const ProgramRun result =
        RunProgramWith({program.string(), "--records", "--tab-file", table}, "XDG_RUNTIME_DIR=" + runtime);
    ASSERT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(",-4,"), std::string::npos) << "the dead mount is unreachable: " << result.out;
    EXPECT_LE(ProcessesOf(helper), 1) << "after run " << run;
  }
  EXPECT_EQ(ProcessesOf(helper), 1) << "the first run's helper is still stuck";
}

// As cron runs it: no environment at all, so no runtime folder; the note is kept in a folder of
// the user's own all the same (/run/quarvelin for root).
TEST(StuckHelpersAcrossRuns, RunsWithoutAnyEnvironmentLeaveAtMostOneStuckHelper) {
  if (!testing::CanMountFuse()) GTEST_SKIP() << "mounting FUSE needs root";
  testing::TempFolder folder;
  testing::FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  if (!hang.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  const std::filesystem::path program = folder.Path() / "quarvelin-drives";
  const std::filesystem::path helper = folder.Path() / "quarvelin-probe";
  std::filesystem::copy_file(QUARVELIN_DRIVES_PROGRAM, program);
  std::filesystem::copy_file(QUARVELIN_PROBE_HELPER, helper);
  const std::string table = (folder.Path() / "dead.mountinfo").string();
  testing::WriteLiveTableOf(table, hang.Target());
  for (int run = 0; run < 10; ++run) {
    const ProgramRun result =
        StartedProgram({program.string(), "--check", "--timeout", "2", "--tab-file", table}, {}).Await();
    EXPECT_EQ(result.status, 2) << result.out;  // CRITICAL: the dead mount is unreachable
    EXPECT_LE(ProcessesOf(helper), 1) << "after run " << run;
  }
}

// Runs that start at the same moment on a fresh dead mount: one of them probes it, the others
// see that probe under way and do not send their own.
TEST(StuckHelpersAcrossRuns, RunsStartedTogetherProbeADeadMountOnce) {
  if (!testing::CanMountFuse()) GTEST_SKIP() << "mounting FUSE needs root";
  testing::TempFolder folder;
  testing::FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  if (!hang.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  const std::filesystem::path program = folder.Path() / "quarvelin-drives";
  const std::filesystem::path helper = folder.Path() / "quarvelin-probe";
  std::filesystem::copy_file(QUARVELIN_DRIVES_PROGRAM, program);
  std::filesystem::copy_file(QUARVELIN_PROBE_HELPER, helper);
  const std::string runtime = folder.Folder("runtime");
  chmod(runtime.c_str(), 0700);
  const std::string table = (folder.Path() / "dead.mountinfo").string();
  testing::WriteLiveTableOf(table, hang.Target());
  std::vector<std::unique_ptr<StartedProgram>> runs;
  for (int run = 0; run < 4; ++run) {
    runs.push_back(std::make_unique<StartedProgram>(
        std::vector<std::string>{program.string(), "--records", "--timeout", "2", "--tab-file", table},
        std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime}));
  }
  for (auto& run : runs) {
    const ProgramRun result = run->Await();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(",-4,"), std::string::npos) << "the dead mount is unreachable: " << result.out;
  }
  EXPECT_LE(ProcessesOf(helper), 1);
}

#endif

}  // namespace
}  // namespace quarvelin
