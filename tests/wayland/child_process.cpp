/*
 * Starts helper programs with fork and exec, each leading a process group of its own, and gathers
 * their exit status and output. The constructor only starts the child; Ended() does the one
 * waitpid and keeps its result, and WaitForEnd() and Stop() poll through it, so the child is
 * reaped once. OutputOf puts these together for a program run to its end, and relies on the
 * destructor to stop one that outlasts its timeout.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "base/unique_fd.h"

extern char** environ;

namespace quarvelin::testing {
namespace {

constexpr auto kPollStep = std::chrono::milliseconds(20);

// The pointers go into texts itself, so texts must outlive them and stay unchanged. exec finds the
// end of the list by the null pointer.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& set,
                                         const std::vector<std::string>& removed) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = NameOf(text);
    bool dropped = false;
    for (const std::string& gone : removed) dropped = dropped || gone == name;
    // A variable to be set is dropped here too, so that its new entry at the end is the only one.
    // Names are compared whole: removing DISPLAY leaves WAYLAND_DISPLAY.
    for (const auto& [setName, value] : set) dropped = dropped || setName == name;
    if (!dropped) environment.push_back(text);
  }
  for (const auto& [name, value] : set) environment.push_back(name + '=' + value);
  return environment;
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                           const std::string& outputPath) {
  // Everything the child needs is made before fork: between fork and exec it only moves descriptors.
  std::vector<std::string> argumentTexts = arguments;
  std::vector<std::string> environmentTexts = environment;
  const std::vector<char*> argv = PointersTo(argumentTexts);
  const std::vector<char*> envp = PointersTo(environmentTexts);
  // Close-on-exec applies to these two descriptors but not to their dup2 copies, so the program
  // keeps only the copies.
  const UniqueFd input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const UniqueFd output(::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!input || !output) return;
  // Taken before fork so that the child can compare: a parent that dies before prctl takes effect
  // would cause no death signal.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ != 0) return;
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(126);  // the test program is already gone
  ::dup2(input.get(), STDIN_FILENO);
  ::dup2(output.get(), STDOUT_FILENO);
  ::dup2(output.get(), STDERR_FILENO);
  ::execvpe(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Ended() {
  if (!Started() || reaped_) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  reaped_ = true;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool ChildProcess::WaitForEnd(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!Ended()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

void ChildProcess::Stop(std::chrono::milliseconds grace) {
  // The destructor calls this again after an explicit Stop(); the flag makes that call do nothing.
  if (!Started() || stopped_) return;
  stopped_ = true;
  // The group goes too, whether its leader is still there or not: what it started may outlive it.
  ::kill(-pid_, SIGTERM);
  if (!WaitForEnd(grace)) {
    ::kill(-pid_, SIGKILL);
    while (!Ended()) std::this_thread::sleep_for(kPollStep);
  }
  ::kill(-pid_, SIGKILL);
}

std::optional<std::string> OutputOf(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment, const std::string& folder,
                                    std::chrono::milliseconds timeout) {
  // The process id keeps test programs sharing a folder apart; calls within one program reuse the
  // name, and O_TRUNC empties the file.
  const std::string outputPath = folder + "/output-" + std::to_string(::getpid()) + ".txt";
  ChildProcess program(arguments, environment, outputPath);
  if (!program.Started() || !program.WaitForEnd(timeout) || program.ExitCode() != 0) return std::nullopt;
  std::string output = FileText(outputPath);
  ::unlink(outputPath.c_str());
  return output;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace quarvelin::testing
