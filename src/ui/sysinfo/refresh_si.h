#pragma once

#include <cstdint>
#include <string>

#include "drives/fixed_totals.h"
#include "platform/machine.h"
#include "ui/sysinfo/system_information_window.h"

namespace quarvelin {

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
void RefreshSI(TForm3& form, const FixedTotals& totals, const std::string& windowsName,
               const SystemInformationServices& services);
void RefreshSI(TForm3& form, const FixedTotals& totals, const std::string& windowsName, Machine& machine);

}  // namespace quarvelin
