// A FUSE file system that answers every request after a set delay, the way a network file system
// answers over a slow link. Mounted with the subtype "sshfs", so that it counts as a network
// drive. Its root holds nothing; it reports 100 MiB in all, 50 MiB of them free.
//
//   quarvelin_fuse_delay <mount point> <delay in ms>
//
// Writes "ready" and a line end to its standard output once mounted. Requests are served on
// several threads, so a slow request does not hold the others. The caller unmounts the mount
// point after killing it.
#define FUSE_USE_VERSION 312
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "fuse_serve.h"

namespace {

constexpr unsigned long kBlockSize = 4096;
constexpr fsblkcnt_t kBlocks = 25600;  // 100 MiB
constexpr fsblkcnt_t kFreeBlocks = 12800;
constexpr double kCacheSeconds = 1.0;

std::chrono::milliseconds delay{0};

void Wait() { std::this_thread::sleep_for(delay); }

struct stat RootAttributes() {
  struct stat attributes {};
  attributes.st_ino = FUSE_ROOT_ID;
  attributes.st_mode = S_IFDIR | 0755;
  attributes.st_nlink = 2;
  return attributes;
}

void GetAttr(fuse_req_t request, fuse_ino_t, fuse_file_info*) {
  Wait();
  const struct stat attributes = RootAttributes();
  fuse_reply_attr(request, &attributes, kCacheSeconds);
}

void Lookup(fuse_req_t request, fuse_ino_t, const char*) {
  Wait();
  fuse_reply_err(request, ENOENT);
}

void OpenDir(fuse_req_t request, fuse_ino_t, fuse_file_info* file) {
  Wait();
  fuse_reply_open(request, file);
}

void ReleaseDir(fuse_req_t request, fuse_ino_t, fuse_file_info*) {
  Wait();
  fuse_reply_err(request, 0);
}

// "." and "..", then the end.
void ReadDir(fuse_req_t request, fuse_ino_t, size_t size, off_t offset, fuse_file_info*) {
  Wait();
  char buffer[512];
  std::size_t used = 0;
  const struct stat attributes = RootAttributes();
  const char* names[] = {".", ".."};
  for (off_t next = offset; next < 2; ++next) {
    const std::size_t room = std::min(sizeof buffer, size) - used;
    const std::size_t entry = fuse_add_direntry(request, buffer + used, room, names[next], &attributes, next + 1);
    if (entry > room) break;
    used += entry;
  }
  fuse_reply_buf(request, buffer, used);
}

void StatFs(fuse_req_t request, fuse_ino_t) {
  Wait();
  struct statvfs figures {};
  figures.f_bsize = kBlockSize;
  figures.f_frsize = kBlockSize;
  figures.f_blocks = kBlocks;
  figures.f_bfree = kFreeBlocks;
  figures.f_bavail = kFreeBlocks;
  figures.f_namemax = 255;
  fuse_reply_statfs(request, &figures);
}

void Access(fuse_req_t request, fuse_ino_t, int) {
  Wait();
  fuse_reply_err(request, 0);
}

void GetXattr(fuse_req_t request, fuse_ino_t, const char*, size_t) {
  Wait();
  fuse_reply_err(request, ENODATA);
}

fuse_lowlevel_ops DelayedOperations() {
  fuse_lowlevel_ops operations{};
  operations.getattr = GetAttr;
  operations.lookup = Lookup;
  operations.opendir = OpenDir;
  operations.releasedir = ReleaseDir;
  operations.readdir = ReadDir;
  operations.statfs = StatFs;
  operations.access = Access;
  operations.getxattr = GetXattr;
  return operations;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <mount point> <delay in ms>\n", argv[0]);
    return 2;
  }
  delay = std::chrono::milliseconds(std::atoi(argv[2]));
  return quarvelin::testing::ServeFuse(argv[1], "quarvelin_fuse_delay", "delay@slow:/", DelayedOperations(),
                                       quarvelin::testing::FuseLoop::kThreads);
}
