// A FUSE file system that never answers: every request after the handshake stays pending, the
// way a network file system hangs when its server is gone. Mounted with the subtype "sshfs", so
// that it counts as a network drive.
//
//   quarvelin_fuse_hang <mount point> [subtype]
//
// With a subtype other than "sshfs" it is a local FUSE drive that hangs.
//
// Writes "ready" and a line end to its standard output once mounted. Killing it releases every
// pending request with ENOTCONN; the caller unmounts the mount point afterwards.
#define FUSE_USE_VERSION 312
#include <cstdio>

#include "fuse_serve.h"

namespace {

// Handlers that keep the request and never reply.
void Hang(fuse_req_t, fuse_ino_t, const char*) {}
void HangFile(fuse_req_t, fuse_ino_t, fuse_file_info*) {}
void HangReaddir(fuse_req_t, fuse_ino_t, size_t, off_t, fuse_file_info*) {}
void HangInode(fuse_req_t, fuse_ino_t) {}
void HangAccess(fuse_req_t, fuse_ino_t, int) {}
void HangXattr(fuse_req_t, fuse_ino_t, const char*, size_t) {}

fuse_lowlevel_ops HangingOperations() {
  fuse_lowlevel_ops operations{};
  operations.lookup = Hang;
  operations.getattr = HangFile;
  operations.open = HangFile;
  operations.opendir = HangFile;
  operations.readdir = HangReaddir;
  operations.readdirplus = HangReaddir;
  operations.statfs = HangInode;
  operations.access = HangAccess;
  operations.getxattr = HangXattr;
  return operations;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <mount point> [subtype]\n", argv[0]);
    return 2;
  }
  return quarvelin::testing::ServeFuse(argv[1], "quarvelin_fuse_hang", "hang@unreachable:/", HangingOperations(),
                                       quarvelin::testing::FuseLoop::kOneThread, argc == 3 ? argv[2] : "sshfs");
}
