#pragma once
// Programs the Wayland tests run beside them: the compositor, the window program, X11 tools.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarvelin::testing {

// This process's environment without the named variables, with the given ones set.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& set,
                                         const std::vector<std::string>& removed);

// A program run as a child in a process group of its own, with nothing on its standard input and
// its output in a file. It is killed when the test program dies, and stopped (its whole group) and
// reaped when this object goes.
class ChildProcess {
 public:
  // The program is looked up on PATH when its name has no '/'. Started() tells whether it runs.
  ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               const std::string& outputPath);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  bool Started() const { return pid_ > 0; }
  // Whether it has ended (reaping it); ExitCode() then says how: its exit status, or -1 for a signal.
  bool Ended();
  int ExitCode() const { return exitCode_; }
  bool WaitForEnd(std::chrono::milliseconds timeout);
  // SIGTERM to the group, SIGKILL after the grace time, then reaped.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(3));

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool stopped_ = false;
  int exitCode_ = -1;
};

// Runs a program to its end and returns its output; nothing when it cannot start, fails or outlasts
// the timeout. The output file is made in folder.
std::optional<std::string> OutputOf(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment, const std::string& folder,
                                    std::chrono::milliseconds timeout);

// The whole text of a file; empty when it cannot be read.
std::string FileText(const std::string& path);

}  // namespace quarvelin::testing
