// A FUSE file system that never answers: every request after the handshake stays pending, the
// way a network file system hangs when its server is gone. Mounted with the subtype "sshfs", so
// that it counts as a network drive.
//
//   quarvelin_fuse_hang <mount point>
//
// Writes "ready" and a line end to its standard output once mounted. Killing it releases every
// pending request with ENOTCONN; the caller unmounts the mount point afterwards.
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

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
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <mount point>\n", argv[0]);
    return 2;
  }
  char program[] = "quarvelin_fuse_hang";
  char option[] = "-o";
  char mountOptions[] = "subtype=sshfs,fsname=hang@unreachable:/";
  char* fuseArgv[] = {program, option, mountOptions, nullptr};
  fuse_args args = FUSE_ARGS_INIT(3, fuseArgv);
  const fuse_lowlevel_ops operations = HangingOperations();
  fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
  fuse_opt_free_args(&args);
  if (!session) return 1;
  if (fuse_set_signal_handlers(session) != 0 || fuse_session_mount(session, argv[1]) != 0) {
    fuse_session_destroy(session);
    return 1;
  }
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  const int result = fuse_session_loop(session);
  fuse_session_unmount(session);
  fuse_remove_signal_handlers(session);
  fuse_session_destroy(session);
  return result == 0 ? 0 : 1;
}
