#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/system_facts.h"

namespace quarvelin {

// Where the facts are read from; tests hand in their own files.
struct SystemFactFiles {
  std::string meminfo = "/proc/meminfo";
  std::string processStatus = "/proc/self/status";
  // The first of these that can be read names the distribution.
  std::vector<std::string> osRelease = {"/etc/os-release", "/usr/lib/os-release"};
};

// Memory from the kernel's counts, names from the C library, the OS name from os-release.
// The user's name is looked up once per effective user: the lookup may read files or ask a
// directory service, and the System Information window asks for it at every refresh.
class LinuxSystemFacts : public SystemFacts {
 public:
  explicit LinuxSystemFacts(SystemFactFiles files = {});
  MemoryStatus Memory() override;
  std::optional<std::string> ComputerName() override;
  std::optional<std::string> UserName() override;
  std::optional<std::string> OperatingSystemName() override;
  std::string KernelRelease() override;

 private:
  std::optional<std::string> LookUpUserName(uid_t user);

  SystemFactFiles files_;
  std::optional<uid_t> nameOfUser_;
  std::string userName_;
};

}  // namespace quarvelin
