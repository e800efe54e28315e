/*
 * Resolves and splits paths and writes whole buffers; a failed write can leave the first part of
 * the data written.
 */
#include "linux/file_calls.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace quarvelin {

std::string RealPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, hence free.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    // Zero bytes written counts as failure, or the loop could spin forever.
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool WriteAllAt(int fd, std::string_view data) {
  off_t at = 0;
  while (!data.empty()) {
    const ssize_t written = ::pwrite(fd, data.data(), data.size(), at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
    // Keeps the offset in step with the data left: after 4 of 10 bytes, the other 6 go to offset
    // 4.
    at += written;
  }
  return true;
}

}  // namespace quarvelin
