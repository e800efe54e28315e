/*
 * Reads a small text file into the caller's buffer and picks single fields out of such text by
 * key. The view ReadSmallFile returns points into that buffer, so it lasts only as long as the
 * buffer is kept unchanged. Both field readers scan with FindLine, take the first matching line
 * and return copies.
 */
#include "linux/proc_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "base/unique_fd.h"

namespace quarvelin {
namespace {

// Calls fn(line) for each line of text until it returns true; returns that line or nothing.
template <typename Match>
std::optional<std::string_view> FindLine(std::string_view text, Match match) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (match(line)) return line;
    // A last line without a newline is still tested before the loop ends here.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Removes the shell-style quoting os-release allows: "...", '...' or a bare word.
std::string Unquote(std::string_view value) {
  // Single quotes keep backslashes as they are, so this returns before the escape loop.
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return std::string(value.substr(1, value.size() - 2));
  }
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  std::string result;
  result.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // The backslash is dropped and the next character kept: a\$b gives a$b. A lone one at the end
    // stays.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    result.push_back(value[i]);
  }
  return result;
}

}  // namespace

std::string_view ReadSmallFile(const std::string& path, std::span<char> buffer) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return {};
  std::size_t filled = 0;
  // One read may give only part of the file; a file longer than the buffer is cut off without a
  // sign.
  while (filled < buffer.size()) {
    const ssize_t count = ::read(file.get(), buffer.data() + filled, buffer.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return {};
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  return {buffer.data(), filled};
}

std::optional<std::uint64_t> NumberField(std::string_view text, std::string_view key) {
  const auto line = FindLine(text, [key](std::string_view candidate) {
    // The colon must follow the key directly, so "Mem" does not match "MemTotal:".
    return candidate.size() > key.size() && candidate.starts_with(key) && candidate[key.size()] == ':';
  });
  if (!line) return std::nullopt;
  const std::string_view rest = TrimBlanks(line->substr(key.size() + 1));
  std::uint64_t value = 0;
  // Parsing stops at the first non-digit, which leaves out a unit such as " kB"; a minus sign or
  // an overflow gives nullopt.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end == rest.data()) return std::nullopt;
  return value;
}

std::optional<std::string> OsReleaseField(std::string_view text, std::string_view key) {
  const auto line = FindLine(text, [key](std::string_view candidate) {
    candidate = TrimBlanks(candidate);
    return candidate.size() > key.size() && candidate.starts_with(key) && candidate[key.size()] == '=';
  });
  if (!line) return std::nullopt;
  // FindLine returns the line untrimmed, so it is trimmed again before the key's length is used as
  // an offset.
  const std::string_view trimmed = TrimBlanks(*line);
  return Unquote(TrimBlanks(trimmed.substr(key.size() + 1)));
}

}  // namespace quarvelin
