#pragma once

#include <string>

namespace quarvelin {

// Where the programs find their probe helper, from the running executable's real folder (never
// from the environment): in the installed layout its private folder (bin/../libexec/quarvelin, as
// the build installs it, so a moved prefix still works), in the build tree beside the executable.
// Empty when the executable's path cannot be read.
std::string ProbeHelperPath();

// The same choice for the executable at this path.
std::string ProbeHelperFor(const std::string& executablePath);

// The scan helper (quarvelin-scan), found the same way.
std::string ScanHelperPath();
// The history helper (quarvelin-history), found the same way.
std::string HistoryHelperPath();
// The named helper beside the executable at this path, found the same way.
std::string HelperFor(const std::string& executablePath, const char* helperName);

}  // namespace quarvelin
