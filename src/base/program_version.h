#pragma once

#include <string>
#include <string_view>

// How the programs name their version on the command line.
namespace quarvelin {

inline constexpr std::string_view kProgramVersion = "2.32";

// "<command> (Quarvelin XP) 2.32" and the build line, each with its line end.
inline std::string VersionText(std::string_view command) {
  std::string text(command);
  text += " (Quarvelin XP) ";
  text += kProgramVersion;
  text += "\nBuild on 2005.08.21.\n";
  return text;
}

}  // namespace quarvelin
