#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "ui/sysinfo/system_information_window.h"

namespace quarvelin {

// The fixed-drive totals as the main window's latest refresh left them.
struct DiskTotals {
  std::int64_t totalKb = 0;
  std::int64_t usedKb = 0;
  std::int64_t freeKb = 0;
  std::uint8_t utilizationPercent = 0;
};

// The services RefreshSI asks.
struct SystemInformationServices {
  Registry& registry;
  VersionQuery& version;
  SystemFacts& system;
  WindowSystem& windows;
};

// Writes every value row of the System Information window's two lists, its three bars and the
// edition's name, from one memory status taken at the start. Separator rows and descriptions are
// never touched.
void RefreshSI(TForm3& form, const DiskTotals& totals, const std::string& windowsName,
               const SystemInformationServices& services);
void RefreshSI(TForm3& form, const DiskTotals& totals, const std::string& windowsName, Machine& machine);

}  // namespace quarvelin
