#pragma once

#include <string>
#include <string_view>

// Small wrappers of file calls the Linux services share.
namespace quarvelin {

// The path with every link resolved; empty where it cannot be resolved.
std::string RealPath(const std::string& path);
// The folder part of a path: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path);
// Writes all of data at the descriptor's position, retrying short and interrupted writes.
bool WriteAll(int fd, std::string_view data);
// Writes all of data from offset 0 on, without moving the descriptor's position.
bool WriteAllAt(int fd, std::string_view data);

}  // namespace quarvelin
