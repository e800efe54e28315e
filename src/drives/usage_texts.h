#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/drive_usage.h"

// The texts of what fills a drive, the same in the window and in the terminal.
namespace quarvelin {

// A name or path as it can be shown: bytes that are not UTF-8 and control characters written as
// \xHH, a backslash as \\.
std::string EscapedName(std::string_view name);

// A size as the window writes it: "512 bytes", "4.0 KB", "38.2 GB" (powers of 1024).
std::string UsageSizeText(std::uint64_t bytes);

// "1 203 442 files in 4.2 s; 17 folders could not be read", what stopped the scan, or how far a
// running one has come ("412 301 files, 38.2 GB, 3.1 s").
std::string UsageClosingLine(const ScanProgress& progress, std::string_view mountPoint);

// The share of the whole in percent: whole from 10 % up, one decimal below ("0.4%"); "-" without a whole.
std::string UsageShareText(std::uint64_t bytes, std::uint64_t whole);

// What a row that stands for several entries holds and why they are together: "Files under 18.0 MB
// each (1/10 000 of the drive's used space, ...), counted together: ..." or "The 1 503 entries
// after the largest ones listed above, each smaller than those; open to list the next 1 000".
// Empty for other rows.
std::string GroupHint(const UsageEntry& entry, std::uint32_t page);

// "1 file", "2 files", with the count's digits grouped.
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many);

}  // namespace quarvelin
