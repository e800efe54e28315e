#pragma once

#include "platform/prometheus_server.h"

namespace quarvelin {

// The local drive list's own rules for a mount known only by its mount point and type (another
// machine's, as its node exporter reports it).
class LinuxMountRules final : public MountRules {
 public:
  bool Listed(std::string_view mountPoint, std::string_view fileSystem) const override;
};

}  // namespace quarvelin
