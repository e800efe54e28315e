// A probe helper that touches no mount: it answers each request from its mount point's path, so
// the program's side of the probe helper can be tried without mounts or privileges.
//
//   "/hang..."       the first call never comes back
//   "/slow<ms>..."   each of its three calls takes <ms> milliseconds
//   "/gone..."       the mount point is gone
//   "/dead..."       the server is gone (ENOTCONN)
//   a regular file   answered at once: total 1 GiB, free the number of KiB the file holds, so
//                    that a test can tell fresh figures from kept ones
//   a named pipe     the same, answered once a number is written to it: a mount that answers
//                    when the test lets it
//   anything else    answered at once: total 1 MiB per character of the path, half of it free
//
// It serves like quarvelin-probe: the socket is its standard input.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/drive_system.h"
#include "probe/mount_probe.h"
#include "probe/probe_server.h"

namespace {

void Call(quarvelin::ProbeProgress* progress, std::chrono::milliseconds time) {
  std::this_thread::sleep_for(time);
  quarvelin::NoteProgress(progress);
}

void ScriptedProbe(const quarvelin::MountProbeRequest& request, quarvelin::MountProbeResult& result,
                   quarvelin::ProbeProgress* progress) {
  result = {};
  const std::string& target = request.target;
  if (target.starts_with("/hang")) {
    for (;;) pause();
  }
  if (target.starts_with("/slow")) {
    const auto time = std::chrono::milliseconds(std::atoi(target.c_str() + 5));
    for (int call = 0; call < 3; ++call) Call(progress, time);
  }
  if (target.starts_with("/gone")) {
    result.rootMissing = true;
    result.reachCode = quarvelin::kPathNotFound;
    return;
  }
  if (target.starts_with("/dead")) {
    result.reachCode = quarvelin::ReachCodeOfErrno(ENOTCONN);
    return;
  }
  result.reachCode = quarvelin::kEntryFound;
  result.sizesRead = true;
  std::int64_t freeKb = 0;
  if (std::ifstream file(target); file >> freeKb) {
    result.totalBytes = std::int64_t{1} << 30;
    result.freeBytes = freeKb << 10;
    return;
  }
  result.totalBytes = static_cast<std::int64_t>(target.size()) << 20;
  result.freeBytes = result.totalBytes / 2;
}

}  // namespace

int main() {
  if (quarvelin::ServeProbes(STDIN_FILENO, &ScriptedProbe) == quarvelin::ServeEnd::kClosed) return 0;
  _exit(1);  // a thread may be inside a call that never comes back: do not wait for it
}
