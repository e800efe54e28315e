#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text forms of drive sizes and the share-in-use rule. Sizes are signed 64-bit KB counts.
namespace quarvelin {

// Inserts a blank between groups of three characters, counted from the right ("1234567" -> "1 234 567").
std::string GroupThousands(std::string_view text);

// Whole MB with " MB" from 2048 KB up, else the KB count with " KB".
std::string KbText(std::int64_t kb);
// Whole MB with " MB", for every count.
std::string MbText(std::int64_t kb);
// Whole MB with " MB"; from 1024 MB up also "  (N GB)".
std::string MbGbText(std::int64_t kb);
// The byte count with "  bytes".
std::string BytesText(std::int64_t kb);

// The share of total in use, 0..100 while free <= total; 0 when total <= 0 or free < 0.
int UsedPercent(std::int64_t free, std::int64_t total);

}  // namespace quarvelin
