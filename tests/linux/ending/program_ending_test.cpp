// The program ends when asked from outside (SIGTERM, SIGINT, SIGHUP) as a normal quit does, also
// while this machine has a network mount that never answers (as root, with FUSE).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../drives/real_mounts.h"
#include "linux/quit_signals_linux.h"

extern char** environ;

namespace quarvelin {
namespace {

using std::chrono::milliseconds;

// The program on Qt's offscreen platform, its output thrown away; killed if still running at the end.
class RunningProgram {
 public:
  RunningProgram() {
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
    for (char** entry = environ; *entry; ++entry)
      if (!std::string(*entry).starts_with("QT_QPA_PLATFORM=")) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(QUARVELIN_PROGRAM), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~RunningProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t Pid() const { return pid_; }

  // True once the program has started its probe helper, which it does after its signal handlers
  // are in place; waits at most 20 s.
  bool AwaitProbeHelper() const {
    const std::string children = "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children";
    for (int wait = 0; wait < 2000; ++wait) {
      std::ifstream file(children);
      pid_t child = 0;
      if (file >> child) return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }

  // The exit status once the program has ended, waiting at most the time.
  std::optional<int> EndsWithin(milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

void EndsOnEachSignal() {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    RunningProgram program;
    ASSERT_GT(program.Pid(), 0);
    ASSERT_TRUE(program.AwaitProbeHelper()) << "the program did not start";
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(program.Pid(), signal), 0);
    // Generous: a program that cannot end never does.
    const auto status = program.EndsWithin(milliseconds(10000));
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - sent);
    ASSERT_TRUE(status) << "still running after signal " << signal;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "signal " << signal << " did not end the program as a normal quit does: " << *status;
    std::printf("[ info ] signal %d ended the program in %lld ms\n", signal, static_cast<long long>(took.count()));
  }
}

TEST(ProgramEnding, SignalsEndTheProgramAsANormalQuitDoes) { EndsOnEachSignal(); }

// A quit request that the program never carries out (its loop held where no request is read, as
// inside a Qt wait for a thread that never started) still ends it, a few seconds later.
TEST(ProgramEnding, AQuitRequestNotCarriedOutEndsTheProcessAfterItsGrace) {
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LinuxQuitSignals signals;
    raise(SIGTERM);
    for (;;) pause();  // never takes the request
  }
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  pid_t reaped = 0;
  while ((reaped = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - start < milliseconds(20000))
    std::this_thread::sleep_for(milliseconds(20));
  if (reaped != child) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the process outlived its grace";
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << status;
}

#ifdef QUARVELIN_FUSE_HANG_HELPER
TEST(ProgramEnding, SignalsEndTheProgramWhileANetworkMountNeverAnswers) {
  if (!testing::CanMountFuse()) GTEST_SKIP() << "mounting FUSE needs root and /dev/fuse";
  testing::TempFolder folder;
  testing::FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  if (!hang.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  EndsOnEachSignal();
}
#endif

}  // namespace
}  // namespace quarvelin
