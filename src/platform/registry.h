#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvelin {

inline constexpr int kPlatformWin32Nt = 2;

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
