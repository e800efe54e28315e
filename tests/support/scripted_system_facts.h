/*
 * Answers each system query straight from a public field, so a fact changed between two calls is
 * seen by the next one. Memory also counts its calls.
 */
#pragma once

#include <string>
#include <utility>

#include "platform/system_facts.h"

namespace quarvelin::testing {

// System facts with given values; counts how often the memory status was taken.
class ScriptedSystemFacts : public SystemFacts {
 public:
  MemoryStatus memory;
  // Setting one of the optional names to nullopt makes its query report no name; the kernel
  // release can only be empty.
  std::optional<std::string> computerName = "QUARVELIN-PC";
  std::optional<std::string> userName = "tester";
  std::optional<std::string> operatingSystemName = "Debian GNU/Linux 12";
  std::string kernelRelease = "6.1.0-18-amd64";
  int memoryReads = 0;

  MemoryStatus Memory() override {
    ++memoryReads;
    return memory;
  }
  std::optional<std::string> ComputerName() override { return computerName; }
  std::optional<std::string> UserName() override { return userName; }
  std::optional<std::string> OperatingSystemName() override { return operatingSystemName; }
  std::string KernelRelease() override { return kernelRelease; }
};

}  // namespace quarvelin::testing
