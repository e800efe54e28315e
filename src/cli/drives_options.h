#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/setting_declarations.h"

// The command line of quarvelin-drives.
namespace quarvelin {

enum class OutputForm { kTable, kRecords, kJson };

inline constexpr int kDefaultWarningLevel = settings::kWarningLevel.initial;  // as the window starts

struct DrivesOptions {
  OutputForm form = OutputForm::kTable;
  bool all = false;                         // CD-ROM and removable drives too
  std::optional<std::string> tabFile;       // a saved mount table in place of the live one
  int warningLevel = kDefaultWarningLevel;  // used % from which a drive's figure is red
  bool help = false;
  bool version = false;
};

// The options, or a one-line description of what is wrong with the command line.
struct ParsedDrivesOptions {
  DrivesOptions options;
  std::string error;  // empty when the command line is good
};

// Reads the arguments that follow the program's name. The first fault ends the reading.
ParsedDrivesOptions ParseDrivesOptions(std::span<const std::string_view> arguments);

// The text of --help.
std::string_view DrivesHelpText();

}  // namespace quarvelin
