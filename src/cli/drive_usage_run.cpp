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
constexpr std::chrono::milliseconds kHelperEndLimit{1000};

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

// A broken scan helper is a broken installation, said on one line, not a drive that stopped answering.
bool HelperFailed(const DriveUsageScan& scan) {
  if (scan.Progress().state != ScanProgress::State::kHelperFailed) return false;
  SayError(scan.Progress().failure);
  return true;
}

// Scans, prints and gives the exit status.
int ScanAndPrint(DriveUsageScan& scan, const UsageDrive& drive, const UsageRunStyle& style) {
  bool alive = true;
  while (alive && scan.Progress().Running()) {
    alive = WaitForScan(scan);
    if (style.showProgress && scan.Progress().Running()) ShowProgress(scan.Progress(), drive.mountPoint);
  }
  if (style.showProgress) std::fputs("\r\x1b[K", stderr);
  if (HelperFailed(scan)) return kNoHelperStatus;
  UsageReport report{drive, scan.Progress(), {}};
  if (alive && report.progress.state != ScanProgress::State::kRootFailed)
    report.root = PrunedUsageTree(scan, drive.mountPoint, style.depth, [&] { return WaitForScan(scan); });
  else
    report.root.path = drive.mountPoint;
  if (HelperFailed(scan)) return kNoHelperStatus;
  const std::string text = style.json ? FormatUsageJson(report) : FormatUsageTable(report, style.table);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    SayError(std::string("cannot write the output: ") + std::strerror(errno));
    return kOutputStatus;
  }
  return report.progress.state == ScanProgress::State::kComplete ? 0 : kUsageCutShortStatus;
}

}  // namespace

int RunDriveUsage(const UsageDrive& drive, const UsageRunStyle& style) {
  std::string failure;
  std::unique_ptr<HelperUsageScan> scan =
      HelperUsageScan::Start(ScanHelperPath(), drive.mountPoint, HelperUsageScan::kDefaultStallLimit, failure);
  if (!scan) {
    SayError(failure);
    return kNoHelperStatus;
  }
  const int status = ScanAndPrint(*scan, drive, style);
  // The helper's time and memory count as the run's, for the tools that measure it; one held by
  // a dead drive is left behind.
  scan->EndWithin(kHelperEndLimit);
  return status;
}

}  // namespace quarvelin
