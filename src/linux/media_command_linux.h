#pragma once

#include <string>

#include "platform/media_command.h"

namespace quarvelin {

// Understands the two CD tray commands and acts on the default optical drive:
// <devDir>/cdrom, else the first <devDir>/srN.
class LinuxMediaCommand : public MediaCommand {
 public:
  explicit LinuxMediaCommand(std::string devDir = "/dev");
  unsigned Send(const std::string& command, char* returnBuffer, unsigned returnLength,
                const void* callbackWindow) override;

 private:
  std::string DefaultOpticalDrive() const;
  std::string devDir_;
};

inline constexpr unsigned kMediaUnknownCommand = 274;
inline constexpr unsigned kMediaNoDevice = 263;
inline constexpr unsigned kMediaDeviceRefused = 256;

}  // namespace quarvelin
