#pragma once

#include <string>
#include <string_view>

#include "base/program_version_number.h"

// How the programs name their version on the command line.
namespace quarvelin {

inline constexpr std::string_view kProgramVersion = QUARVELIN_VERSION;

// "<command> (Quarvelin XP) 2.32" and the build line, each with its line end.
inline std::string VersionText(std::string_view command) {
  std::string text(command);
  text += " (Quarvelin XP) ";
  text += kProgramVersion;
  text += "\nBuild on 2005.08.21.\n";
  return text;
}

}  // namespace quarvelin
