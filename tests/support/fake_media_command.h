#pragma once

#include <string>
#include <vector>

#include "platform/media_command.h"

namespace quarvelin::testing {

// Records the media commands sent and answers with a given error code.
class FakeMediaCommand : public MediaCommand {
 public:
  struct Call {
    std::string command;
    unsigned returnLength;
    const void* callbackWindow;
  };
  std::vector<Call> calls;
  unsigned answer = 263;  // no device

  unsigned Send(const std::string& command, char* /*returnBuffer*/, unsigned returnLength,
                const void* callbackWindow) override {
    calls.push_back({command, returnLength, callbackWindow});
    return answer;
  }
};

}  // namespace quarvelin::testing
