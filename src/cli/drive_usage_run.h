#pragma once

#include <cstddef>

#include "cli/usage_report.h"

namespace quarvelin {

// Exit status of a scan that was cut short: the drive stopped answering (or its folder could not
// be read at all). Folders that could not be read do not cut it short.
inline constexpr int kUsageCutShortStatus = 5;

struct UsageRunStyle {
  bool json = false;
  int depth = 3;
  UsageTableStyle table;
  bool showProgress = false;  // a progress line on standard error while the scan runs
};

// Scans the drive with the scan helper, prints what fills it and returns the exit status: 0, 5
// when cut short, 3 when the output cannot be written, 4 when the scan helper cannot be started or
// is broken (ends early, breaks the protocol, or falls silent).
int RunDriveUsage(const UsageDrive& drive, const UsageRunStyle& style);

}  // namespace quarvelin
