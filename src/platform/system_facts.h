#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quarvelin {

// Memory figures in bytes; memoryLoad is the used share of physical memory in percent.
struct MemoryStatus {
  std::uint32_t memoryLoad = 0;
  std::uint64_t totalPhys = 0;
  std::uint64_t availPhys = 0;
  std::uint64_t totalPageFile = 0;
  std::uint64_t availPageFile = 0;
  std::uint64_t totalVirtual = 0;
  std::uint64_t availVirtual = 0;
};

class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
  virtual MemoryStatus Memory() = 0;
  virtual std::optional<std::string> ComputerName() = 0;
  virtual std::optional<std::string> UserName() = 0;
  // The operating system's own name and version, e.g. "Debian GNU/Linux 12".
  virtual std::optional<std::string> OperatingSystemName() = 0;
  // The kernel release, e.g. "6.1.0-18-amd64".
  virtual std::string KernelRelease() = 0;
};

}  // namespace quarvelin
