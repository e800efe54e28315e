#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/system_facts.h"

// The value texts of the System Information window.
namespace quarvelin {

// "1024 x 768": decimal, not grouped.
std::string ScreenSizeText(int width, int height);

// The name, or "Unknown" when the system gave none or one longer than 255 characters.
std::string NameOrUnknown(const std::optional<std::string>& name);
std::string ComputerNameText(SystemFacts& system);
std::string UserNameText(SystemFacts& system);

// Whole MB (bytes / 1 048 576, truncated), not grouped, with " MB".
std::string MemoryMbText(std::uint64_t bytes);
// The physical memory rows show the whole MB count plus one: 512 MiB shows as "513 MB".
std::string RamMbText(std::uint64_t bytes);

// "57%" for the memory rows; the disk row has a blank: "57 %".
std::string MemoryPercentText(std::int64_t percent);
std::string DiskPercentText(std::int64_t percent);

// 100 - available / total x 100, rounded half to even; 0 when there is no swap.
std::int64_t SwapUsePercent(std::uint64_t availPageFile, std::uint64_t totalPageFile);

}  // namespace quarvelin
