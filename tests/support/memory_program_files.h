#pragma once

#include <string>

#include "memory_settings_storage.h"
#include "platform/program_files.h"

namespace quarvelin::testing {

// An executable path, with the settings files beside it kept in memory.
class MemoryProgramFiles : public ProgramFiles, public MemorySettingsStorage {
 public:
  std::string executablePath = "/opt/quarvelin/quarvelin";

  std::string ExecutablePath() override { return executablePath; }
};

}  // namespace quarvelin::testing
