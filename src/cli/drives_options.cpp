#include "cli/drives_options.h"

#include <charconv>

namespace quarvelin {
namespace {

constexpr std::string_view kHelp =
    "Usage: quarvelin-drives [OPTION]...\n"
    "Print the drives (mounted file systems as drive letters), their sizes and free space,\n"
    "as the Quarvelin window shows them. Removable and CD-ROM drives are left out.\n"
    "\n"
    "  --records         the drive records as the window reads them, one a line\n"
    "  --json            one JSON object with the drives and the fixed-drive totals\n"
    "  --all             list removable and CD-ROM drives too\n"
    "  --tab-file FILE   survey a saved mount table (mountinfo, mtab or fstab form);\n"
    "                    mounts that are not on this machine cannot be measured\n"
    "  --warning N       show the used share in red from N % on (0 to 100, default 90;\n"
    "                    only on a terminal, and never when NO_COLOR is set)\n"
    "  -h, --help        show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when the drives were printed, 1 for a bad command line,\n"
    "2 when the mount table cannot be read, 3 when the output cannot be written,\n"
    "4 when the probe helper (quarvelin-probe) cannot be started.\n";

// An option that takes a value, given as "--name VALUE" or "--name=VALUE".
class ValueOption {
 public:
  explicit ValueOption(std::string_view name) : name_(name) {}

  // True when the argument at index is this option; takes its value and moves index past it.
  bool Match(std::span<const std::string_view> arguments, std::size_t& index, std::optional<std::string_view>& value) {
    const std::string_view argument = arguments[index];
    if (argument == name_) {
      value.reset();
      if (index + 1 < arguments.size()) value = arguments[++index];
      return true;
    }
    if (argument.size() > name_.size() && argument.starts_with(name_) && argument[name_.size()] == '=') {
      value = argument.substr(name_.size() + 1);
      return true;
    }
    return false;
  }

 private:
  std::string_view name_;
};

std::optional<int> WarningLevelOf(std::string_view text) {
  int level = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
  if (error != std::errc() || end != text.data() + text.size() || level < 0 || level > 100) return std::nullopt;
  return level;
}

// The message followed by the value in single quotes.
std::string WithQuoted(std::string_view message, std::string_view value) {
  std::string text(message);
  text.push_back('\'');
  text.append(value);
  text.push_back('\'');
  return text;
}

// Reads one argument; an error text when it is not good.
std::string ReadArgument(std::span<const std::string_view> arguments, std::size_t& index, DrivesOptions& options,
                         bool& formGiven) {
  const std::string_view argument = arguments[index];
  std::optional<std::string_view> value;
  auto chooseForm = [&](OutputForm form) -> std::string {
    if (formGiven && options.form != form) return "--records and --json cannot be combined";
    options.form = form;
    formGiven = true;
    return {};
  };
  if (argument == "--records") return chooseForm(OutputForm::kRecords);
  if (argument == "--json") return chooseForm(OutputForm::kJson);
  if (argument == "--all") {
    options.all = true;
  } else if (argument == "--help" || argument == "-h") {
    options.help = true;
  } else if (argument == "--version") {
    options.version = true;
  } else if (ValueOption("--tab-file").Match(arguments, index, value)) {
    if (!value || value->empty()) return "option --tab-file needs a file name";
    options.tabFile = std::string(*value);
  } else if (ValueOption("--warning").Match(arguments, index, value)) {
    if (!value) return "option --warning needs a number from 0 to 100";
    const auto level = WarningLevelOf(*value);
    if (!level) return WithQuoted("option --warning takes a whole number from 0 to 100, not ", *value);
    options.warningLevel = *level;
  } else if (argument.starts_with('-')) {
    return WithQuoted("unknown option ", argument);
  } else {
    return WithQuoted("unexpected argument ", argument);
  }
  return {};
}

}  // namespace

ParsedDrivesOptions ParseDrivesOptions(std::span<const std::string_view> arguments) {
  ParsedDrivesOptions parsed;
  bool formGiven = false;
  for (std::size_t index = 0; index < arguments.size() && parsed.error.empty(); ++index)
    parsed.error = ReadArgument(arguments, index, parsed.options, formGiven);
  return parsed;
}

std::string_view DrivesHelpText() { return kHelp; }

}  // namespace quarvelin
