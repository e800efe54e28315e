#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Small helpers for the kernel's text files (/proc/meminfo, /proc/self/status) and os-release.
namespace quarvelin {

// Reads at most buffer.size() bytes of the file into buffer; empty when it cannot be read.
std::string_view ReadSmallFile(const std::string& path, std::span<char> buffer);

// The number after "key:" on the line that starts with it ("MemTotal:  16314516 kB" -> 16314516).
std::optional<std::uint64_t> NumberField(std::string_view text, std::string_view key);

// The value of KEY=value in an os-release text, with its quotes and backslash escapes removed.
std::optional<std::string> OsReleaseField(std::string_view text, std::string_view key);

}  // namespace quarvelin
