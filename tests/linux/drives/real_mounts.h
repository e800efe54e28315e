#pragma once

// Real mounts for tests: temporary folders, tmpfs, loop-mounted images, helper processes.
// Everything is undone by destructors, so a failing test leaves no mount behind.

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace quarvelin::testing {

inline bool CanMount() { return geteuid() == 0; }

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarvelin-drives-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A new empty folder inside.
  std::string Folder(const std::string& name) const {
    const auto folder = path_ / name;
    std::filesystem::create_directories(folder);
    return folder.string();
  }

 private:
  std::filesystem::path path_;
};

// A mount that is taken away again at the end (lazily when it is busy).
class ScopedMount {
 public:
  ScopedMount() = default;
  ScopedMount(const std::string& source, const std::string& target, const std::string& type,
              const std::string& options = {})
      : target_(target) {
    mounted_ = mount(source.c_str(), target.c_str(), type.c_str(), 0, options.empty() ? nullptr : options.c_str()) == 0;
    error_ = mounted_ ? 0 : errno;
  }
  // Takes over a mount made by someone else (a FUSE helper).
  static ScopedMount Adopt(const std::string& target) {
    ScopedMount adopted;
    adopted.target_ = target;
    adopted.mounted_ = true;
    return adopted;
  }
  ~ScopedMount() { Unmount(); }
  ScopedMount(ScopedMount&& other) noexcept
      : target_(std::move(other.target_)), mounted_(std::exchange(other.mounted_, false)), error_(other.error_) {}
  ScopedMount& operator=(ScopedMount&& other) noexcept {
    if (this != &other) {
      Unmount();
      target_ = std::move(other.target_);
      mounted_ = std::exchange(other.mounted_, false);
      error_ = other.error_;
    }
    return *this;
  }

  bool Mounted() const { return mounted_; }
  int Error() const { return error_; }
  const std::string& Target() const { return target_; }
  void Unmount() {
    if (!mounted_) return;
    if (umount2(target_.c_str(), 0) != 0) umount2(target_.c_str(), MNT_DETACH);
    mounted_ = false;
  }

 private:
  std::string target_;
  bool mounted_ = false;
  int error_ = 0;
};

// A loop device bound to an image file; freed by the kernel when its last mount goes.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image) {
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    for (int attempt = 0; attempt < 10 && control >= 0 && backing >= 0 && device_.empty(); ++attempt) {
      const int number = ioctl(control, LOOP_CTL_GET_FREE);
      if (number < 0) break;
      const std::string path = "/dev/loop" + std::to_string(number);
      const int loop = open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (loop < 0) continue;
      loop_config config{};
      config.fd = static_cast<unsigned>(backing);
      config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
      if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
        device_ = path;
        fd_ = loop;
      } else {
        close(loop);  // taken by someone else meanwhile: try the next free one
      }
    }
    if (backing >= 0) close(backing);
    if (control >= 0) close(control);
  }
  ~LoopDevice() {
    if (fd_ >= 0) close(fd_);  // with autoclear, the device is freed once unmounted and closed
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  bool Ready() const { return !device_.empty(); }
  const std::string& Device() const { return device_; }

 private:
  std::string device_;
  int fd_ = -1;
};

// The first of the candidate paths that is an executable file.
inline std::optional<std::string> FindTool(const std::vector<std::string>& candidates) {
  for (const auto& path : candidates)
    if (access(path.c_str(), X_OK) == 0) return path;
  return std::nullopt;
}

// Runs a program with the given arguments (no shell) and waits for it; true on exit code 0.
inline bool RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An image file of the given size formatted by a mkfs program; empty path when that failed.
inline std::string MakeImage(const TempFolder& folder, const std::string& name, off_t bytes,
                             const std::vector<std::string>& mkfs) {
  const std::string image = (folder.Path() / name).string();
  const int fd = open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  const bool sized = ftruncate(fd, bytes) == 0;
  close(fd);
  std::vector<std::string> arguments = mkfs;
  arguments.push_back(image);
  return sized && RunProgram(arguments) ? image : std::string{};
}

// A helper program that runs until the end of the test, then is killed.
class HelperProcess {
 public:
  // Starts the program and waits for its first line on standard output; Ready() tells if it came.
  explicit HelperProcess(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string line;
    char c = 0;
    while (pid_ > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(pipeFds[0]);
    ready_ = pid_ > 0 && line == "ready";
  }
  ~HelperProcess() { Stop(); }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  bool Ready() const { return ready_; }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A FUSE file system served by a helper program of the tests, mounted at a fresh folder. At the
// end the server is killed first (which releases every request it holds, so nothing hangs) and
// the mount taken away.
class FuseMount {
 public:
  FuseMount(const TempFolder& folder, const std::string& name, const std::string& server,
            const std::vector<std::string>& arguments = {})
      : target_(folder.Folder(name)), helper_(Arguments(server, target_, arguments)) {
    if (helper_.Ready()) mount_ = ScopedMount::Adopt(target_);
  }
  ~FuseMount() { Stop(); }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  bool Ready() const { return helper_.Ready(); }
  const std::string& Target() const { return target_; }
  // Kills the server; the mount stays, without it ("not connected").
  void StopServer() { helper_.Stop(); }
  void Stop() {
    helper_.Stop();
    mount_.Unmount();
  }

 private:
  static std::vector<std::string> Arguments(const std::string& server, const std::string& target,
                                            const std::vector<std::string>& more) {
    std::vector<std::string> all{server, target};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  std::string target_;
  HelperProcess helper_;
  ScopedMount mount_;
};

inline bool CanMountFuse() { return CanMount() && access("/dev/fuse", R_OK | W_OK) == 0; }

// Writes the live mount table's lines of "/" and of one more mount point to path, so that mounts
// other tests make at the same time cannot take the letters of a survey of it.
inline void WriteLiveTableOf(const std::string& path, const std::string& mountPoint) {
  std::ifstream live("/proc/self/mountinfo");
  std::ofstream kept(path);
  for (std::string line; std::getline(live, line);) {
    std::istringstream fields(line);
    std::string field, point;
    for (int i = 0; i < 5 && fields >> field; ++i) point = field;
    if (point == "/" || point == mountPoint) kept << line << '\n';
  }
}

}  // namespace quarvelin::testing
