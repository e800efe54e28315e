#pragma once

#include "platform/registry.h"

namespace quarvelin {

// Linux keeps no registry: no Windows key exists, so every read finds nothing.
class LinuxRegistry : public Registry {
 public:
  std::optional<std::string> ReadString(std::string_view keyPath, std::string_view valueName) override;
};

// Reports the Linux platform: not the NT family, and not Windows at all.
class LinuxVersionQuery : public VersionQuery {
 public:
  int PlatformId() override;
};

}  // namespace quarvelin
