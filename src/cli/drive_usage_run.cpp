#include "cli/drive_usage_run.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "linux/helper_usage_scan.h"
#include "linux/probe_helper_path.h"

namespace quarvelin {
namespace {

constexpr int kOutputStatus = 3;
constexpr int kNoHelperStatus = 4;
constexpr int kProgressPeriodMs = 250;

void SayError(std::string_view message) {
  const std::string line = "quarvelin-drives: " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Waits until the scan has sent something; false when it never will.
bool WaitForScan(DriveUsageScan& scan) {
  pollfd watched{scan.EventFd(), POLLIN, 0};
  if (poll(&watched, 1, kProgressPeriodMs * 4) < 0 && errno != EINTR) return false;
  return scan.Update();
}

void ShowProgress(const ScanProgress& progress, const std::string& mountPoint) {
  const std::string line = "\r\x1b[K" + UsageClosingLine(progress, mountPoint);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int RunDriveUsage(const UsageDrive& drive, const UsageRunStyle& style) {
  HelperUsageScanner scanner(ScanHelperPath());
  std::string failure;
  std::unique_ptr<DriveUsageScan> scan = scanner.Start(drive.mountPoint, failure);
  if (!scan) {
    SayError(failure);
    return kNoHelperStatus;
  }
  bool alive = true;
  while (alive && scan->Progress().Running()) {
    alive = WaitForScan(*scan);
    if (style.showProgress && scan->Progress().Running()) ShowProgress(scan->Progress(), drive.mountPoint);
  }
  if (style.showProgress) std::fputs("\r\x1b[K", stderr);
  UsageReport report{drive, scan->Progress(), {}};
  if (alive && report.progress.state != ScanProgress::State::kRootFailed)
    report.root = PrunedUsageTree(*scan, drive.mountPoint, style.depth, [&] { return WaitForScan(*scan); });
  else
    report.root.path = drive.mountPoint;
  const std::string text = style.json ? FormatUsageJson(report) : FormatUsageTable(report, style.table);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    SayError(std::string("cannot write the output: ") + std::strerror(errno));
    return kOutputStatus;
  }
  return report.progress.state == ScanProgress::State::kComplete ? 0 : kUsageCutShortStatus;
}

}  // namespace quarvelin
