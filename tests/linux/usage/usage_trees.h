#pragma once

// Folder trees made for the scan's tests on a tmpfs of their own, and du's figures for them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "../cli/child_program.h"
#include "../drives/real_mounts.h"
#include "scan/tree_scan.h"

namespace quarvelin::testing {

// A tmpfs mounted on a fresh folder, taken away at the end.
class TmpfsDrive {
 public:
  TmpfsDrive() : mount_("tmpfs", folder_.Folder("drive"), "tmpfs", "mode=0755,size=256m") {}
  bool Ready() const { return mount_.Mounted(); }
  std::string Path(const std::string& relative = {}) const {
    return relative.empty() ? mount_.Target() : mount_.Target() + "/" + relative;
  }
  const TempFolder& Folder() const { return folder_; }

 private:
  TempFolder folder_;
  ScopedMount mount_;
};

// Writes a file of that many bytes (not sparse), mode 0644.
inline void WriteFile(const std::string& path, std::size_t bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string block(4096, 'q');
  while (bytes > 0) {
    const std::size_t part = std::min(bytes, block.size());
    if (write(fd, block.data(), part) != static_cast<ssize_t>(part)) break;
    bytes -= part;
  }
  close(fd);
}

// du's total for the tree, on one file system, in bytes (on disk, or apparent).
inline std::uint64_t DuBytes(const std::string& path, bool apparent = false) {
  std::vector<std::string> arguments{"/usr/bin/du", "-sx", "--block-size=1"};
  if (apparent) arguments.emplace_back("--apparent-size");
  arguments.push_back(path);
  const ChildRun run = RunChild(arguments, ChildEnvironment());
  return run.exitStatus == 0 ? std::stoull(run.out) : 0;
}

// A chain of folders "d" that many levels deep; beside each "d" a folder before it and one after it
// in the order of creation, each holding a file, and a file: whichever order the scan takes the
// folders in, a folder beside the way down waits while the rest of the chain is read. Made
// relative to open folders, since its paths are longer than the system takes.
inline void MakeDeepTreeWithSideFolders(const std::string& root, int depth) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < depth && fd >= 0; ++level) {
    for (const char* side : {"a", "d", "z"}) mkdirat(fd, side, 0755);
    close(openat(fd, "a/file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    close(openat(fd, "z/file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    close(openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  if (fd >= 0) close(fd);
}

// Runs a scan in this process to its end (the tests' trees never hang).
inline ScanProgress ScanToEnd(TreeScan& scan) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (scan.Progress().Running() && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  scan.TakeSnapshot();
  return scan.Progress();
}

}  // namespace quarvelin::testing
