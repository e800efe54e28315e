#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/drive_columns.h"
#include "drives/usage_texts.h"
#include "platform/drive_usage.h"

// What fills a drive, as the terminal view prints it: the largest entries of a finished scan as a
// tree pruned to what matters, as a table or as JSON, and the closing line.
namespace quarvelin {

struct UsageDrive {
  std::string name;        // "D:"
  std::string mountPoint;  // "/home"
  std::uint64_t usedBytes = 0;
};

struct UsageNode {
  UsageEntry entry;
  std::string path;  // the file system's bytes
  std::vector<UsageNode> children;
};

struct UsageReport {
  UsageDrive drive;
  ScanProgress progress;
  UsageNode root;
};

// An entry is kept when it holds at least this share of the scanned space.
inline constexpr std::uint64_t kKeptSharePerCent = 1;

// The tree of the scan to depth levels below the drive's folder, keeping each entry that holds at
// least 1 % of the scanned space, children largest first. Listings are asked from the scan;
// waitForScan waits until the scan has sent something and returns false when it never will.
UsageNode PrunedUsageTree(DriveUsageScan& scan, const std::string& mountPoint, int depth,
                          const std::function<bool()>& waitForScan);

struct UsageTableStyle {
  SizeUnits units = SizeUnits::kWindow;
  std::size_t width = 0;  // the terminal's columns; 0: no limit
};

// A heading, a line per kept entry (its name indented by its depth) and the closing line.
std::string FormatUsageTable(const UsageReport& report, const UsageTableStyle& style);
// One JSON object with the drive, whether the scan completed, what it could not read or left
// out, and the pruned tree; with a line end.
std::string FormatUsageJson(const UsageReport& report);

}  // namespace quarvelin
