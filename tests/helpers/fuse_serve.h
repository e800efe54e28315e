// Mounts a FUSE file system of the tests' own and serves it until it is killed or unmounted.
// Include after defining FUSE_USE_VERSION (312 or later).
#pragma once

#include <fuse_lowlevel.h>

#include <cstdio>
#include <string>

namespace quarvelin::testing {

enum class FuseLoop { kOneThread, kThreads };

// Mounted with the subtype "sshfs" unless told another, so that it counts as a network drive
// (another subtype: a local FUSE drive of unknown kind). Writes "ready" and a line end to standard
// output once mounted. Returns the program's exit status.
inline int ServeFuse(const char* mountPoint, const char* program, const std::string& source,
                     const fuse_lowlevel_ops& operations, FuseLoop loop, const std::string& subtype = "sshfs") {
  std::string programName = program;
  std::string option = "-o";
  std::string mountOptions = "subtype=" + subtype + ",fsname=" + source;
  char* fuseArgv[] = {programName.data(), option.data(), mountOptions.data(), nullptr};
  fuse_args args = FUSE_ARGS_INIT(3, fuseArgv);
  fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
  fuse_opt_free_args(&args);
  if (!session) return 1;
  if (fuse_set_signal_handlers(session) != 0 || fuse_session_mount(session, mountPoint) != 0) {
    fuse_session_destroy(session);
    return 1;
  }
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  int result = 0;
  if (loop == FuseLoop::kThreads) {
    fuse_loop_config* config = fuse_loop_cfg_create();
    result = fuse_session_loop_mt(session, config);
    fuse_loop_cfg_destroy(config);
  } else {
    result = fuse_session_loop(session);
  }
  fuse_session_unmount(session);
  fuse_remove_signal_handlers(session);
  fuse_session_destroy(session);
  return result == 0 ? 0 : 1;
}

}  // namespace quarvelin::testing
