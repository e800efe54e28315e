#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvelin {

// Platform identifiers of the version query. The first three are the Windows ones; a machine that is
// not Windows at all reports kPlatformLinux, and the OS naming then takes its facts from the system.
inline constexpr int kPlatformWin32s = 0;
inline constexpr int kPlatformWin32Windows = 1;
inline constexpr int kPlatformWin32Nt = 2;
inline constexpr int kPlatformLinux = 100;

// Read-only access to string values under the machine root of a registry.
class Registry {
 public:
  virtual ~Registry() = default;
  // The value as stored; nullopt when the key or value is missing or not a string.
  // May throw on an access failure.
  virtual std::optional<std::string> ReadString(std::string_view keyPath, std::string_view valueName) = 0;
};

class VersionQuery {
 public:
  virtual ~VersionQuery() = default;
  virtual int PlatformId() = 0;
};

}  // namespace quarvelin
