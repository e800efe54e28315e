#pragma once

#include <string>

namespace quarvelin {

class ProgramFiles {
 public:
  virtual ~ProgramFiles() = default;
  // Full path of the running executable.
  virtual std::string ExecutablePath() = 0;
};

}  // namespace quarvelin
