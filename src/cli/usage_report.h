#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/drive_columns.h"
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

// A name or path as a terminal may show it: bytes that are not UTF-8 and control characters
// written as \xHH, a backslash as \\.
std::string EscapedName(std::string_view name);

// "1 203 442 files in 4.2 s; 17 folders could not be read", what stopped the scan, or how far a
// running one has come ("412 301 files, 38.2 GB, 3.1 s").
std::string UsageClosingLine(const ScanProgress& progress, std::string_view mountPoint);

// A size as the window writes it: "512 bytes", "4.0 KB", "38.2 GB" (powers of 1024).
std::string UsageSizeText(std::uint64_t bytes);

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
