#include "linux/probe_helper_path.h"

#include <unistd.h>

#include <filesystem>

#include "linux/program_files_linux.h"

namespace quarvelin {
namespace {

constexpr const char* kProbeHelperName = "quarvelin-probe";
constexpr const char* kScanHelperName = "quarvelin-scan";
constexpr const char* kHistoryHelperName = "quarvelin-history";

// The installed helper's folder relative to the installed programs' folder (the build's install
// folders decide it, e.g. "../libexec/quarvelin").
constexpr const char* kHelperFolderFromPrograms = QUARVELIN_HELPER_FROM_BINDIR;

}  // namespace

std::string ProbeHelperFor(const std::string& executablePath) { return HelperFor(executablePath, kProbeHelperName); }

std::string HelperFor(const std::string& executablePath, const char* helperName) {
  const std::filesystem::path executable(executablePath);
  if (!executable.has_parent_path() || !executable.has_filename()) return {};
  const std::filesystem::path folder = executable.parent_path();
  // The folder is a real path, so ".." in the installed layout is resolved by its name alone.
  const std::filesystem::path installed = (folder / kHelperFolderFromPrograms / helperName).lexically_normal();
  if (::access(installed.c_str(), X_OK) == 0) return installed.string();
  return (folder / helperName).string();
}

std::string ProbeHelperPath() { return ProbeHelperFor(LinuxProgramFiles().ExecutablePath()); }

std::string ScanHelperPath() { return HelperFor(LinuxProgramFiles().ExecutablePath(), kScanHelperName); }

std::string HistoryHelperPath() { return HelperFor(LinuxProgramFiles().ExecutablePath(), kHistoryHelperName); }

}  // namespace quarvelin
