#pragma once

#include <string>

namespace quarvelin {

// Text commands to the machine's media devices ("Set cdaudio door open").
class MediaCommand {
 public:
  virtual ~MediaCommand() = default;
  // Returns an error code, 0 on success.
  virtual unsigned Send(const std::string& command, char* returnBuffer, unsigned returnLength,
                        const void* callbackWindow) = 0;
};

}  // namespace quarvelin
