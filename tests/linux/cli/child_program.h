#pragma once

// Runs a built program as a child process (posix_spawn or forkpty, no shell) with a chosen
// environment, collects what it writes and kills it when it outlasts a bound, so no test can hang.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace quarvelin::testing {

struct ChildRun {
  bool started = false;
  bool killed = false;  // outlasted its bound
  int exitStatus = -1;  // -1 when it did not exit by itself
  std::string out;      // standard output (on a terminal: everything it wrote there)
  std::string err;
  std::chrono::milliseconds took{0};
};

// This process's environment without the display, platform, colour and terminal variables, plus extra.
inline std::vector<std::string> ChildEnvironment(std::initializer_list<std::string> extra = {}) {
  static constexpr std::array<std::string_view, 5> kControlled{
      "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "NO_COLOR=", "TERM="};
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    bool controlled = false;
    for (const auto prefix : kControlled) controlled = controlled || text.starts_with(prefix);
    if (!controlled) environment.emplace_back(text);
  }
  environment.insert(environment.end(), extra);
  return environment;
}

namespace detail {

inline std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Reads the descriptors until all reach their end or the bound passes; -1 entries are skipped.
inline bool Drain(std::array<int, 2> fds, std::array<std::string*, 2> into, std::chrono::steady_clock::time_point end) {
  std::array<char, 4096> buffer{};
  for (;;) {
    std::array<pollfd, 2> polled{};
    nfds_t count = 0;
    std::array<std::size_t, 2> which{};
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i] < 0) continue;
      polled[count] = pollfd{fds[i], POLLIN, 0};
      which[count++] = i;
    }
    if (count == 0) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (poll(polled.data(), count, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    for (nfds_t i = 0; i < count; ++i) {
      if (polled[i].revents == 0) continue;
      const std::size_t index = which[i];
      const ssize_t got = read(fds[index], buffer.data(), buffer.size());
      if (got > 0) {
        into[index]->append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[index] = -1;  // its end (a terminal's master reads EIO once the child has gone)
      }
    }
  }
}

// Kills a child that outlasted its bound. A process with a thread inside a call on a dead mount
// cannot end even then: it is left behind (not waited for) rather than holding the test.
inline void Finish(pid_t child, bool drained, ChildRun& run, std::chrono::steady_clock::time_point start) {
  if (!drained) {
    kill(child, SIGKILL);
    run.killed = true;
  }
  int status = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(drained ? 60 : 5);
  pid_t reaped = 0;
  while ((reaped = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < giveUp) usleep(10000);
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  if (reaped == child && !run.killed && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
}

}  // namespace detail

// Standard input is /dev/null; standard output and error are pipes.
inline ChildRun RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         std::chrono::seconds bound = std::chrono::seconds(60)) {
  ChildRun run;
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return run;
  }
  auto argv = detail::Pointers(arguments);
  auto envp = detail::Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  run.started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (run.started) {
    const bool drained = detail::Drain({outPipe[0], errPipe[0]}, {&run.out, &run.err}, start + bound);
    detail::Finish(child, drained, run, start);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return run;
}

// Standard input, output and error are one terminal of that many columns; all it writes lands in out.
inline ChildRun RunChildOnTerminal(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment,
                                   std::chrono::seconds bound = std::chrono::seconds(60),
                                   unsigned short columns = 200) {
  ChildRun run;
  auto argv = detail::Pointers(arguments);
  auto envp = detail::Pointers(environment);
  winsize size{};
  size.ws_row = 50;
  size.ws_col = columns;
  int master = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return run;
  if (child == 0) {
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  run.started = true;
  std::string ignored;
  const bool drained = detail::Drain({master, -1}, {&run.out, &ignored}, start + bound);
  detail::Finish(child, drained, run, start);
  close(master);
  return run;
}

}  // namespace quarvelin::testing
