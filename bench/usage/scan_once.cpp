// One whole scan of a folder tree as the program makes it (the scan helper, talked to over its
// socket), to its end; prints the files, bytes and folders found. For bench/usage_vs_du.py.
//
//   quarvelin_usage_scan_bench HELPER ROOT
#include <poll.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

#include "linux/helper_usage_scan.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string failure;
  quarvelin::HelperUsageScanner scanner(argv[1]);
  std::unique_ptr<quarvelin::DriveUsageScan> scan = scanner.Start(argv[2], failure);
  if (!scan) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 4;
  }
  while (scan->Progress().Running()) {
    pollfd watched{scan->EventFd(), POLLIN, 0};
    poll(&watched, 1, 1000);
    if (!scan->Update()) break;
  }
  const quarvelin::ScanProgress progress = scan->Progress();
  // The helper's time and memory count with this process's: it is ended and waited for.
  const pid_t helper = static_cast<quarvelin::HelperUsageScan&>(*scan).HelperPid();
  scan.reset();
  waitpid(helper, nullptr, 0);
  std::printf("%llu files, %llu bytes, %llu folders\n", static_cast<unsigned long long>(progress.totals.files),
              static_cast<unsigned long long>(progress.totals.bytes),
              static_cast<unsigned long long>(progress.folders));
  return progress.state == quarvelin::ScanProgress::State::kComplete ? 0 : 5;
}
