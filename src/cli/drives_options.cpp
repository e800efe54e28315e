#include "cli/drives_options.h"

#include <algorithm>
#include <charconv>

namespace quarvelin {
namespace {

constexpr std::string_view kHelp =
    "Usage: quarvelin-drives [OPTION]... [PATH]...\n"
    "Print the drives (mounted file systems as drive letters), their sizes and free space,\n"
    "as the Quarvelin window shows them. Removable and CD-ROM drives are left out.\n"
    "With PATHs, only the drives holding them (the path is read as written: symbolic links\n"
    "are not followed, so that a dead mount is never touched).\n"
    "\n"
    "  -h, --human-readable  sizes in powers of 1024, as df -h (64M, 2.0G)\n"
    "  -H, --si              sizes in powers of 1000, as df -H\n"
    "  -t, --type TYPE       only drives of this file system type (repeatable)\n"
    "  -x, --exclude-type TYPE  no drives of this file system type (repeatable)\n"
    "      --output[=FIELD,...]  these columns: source, fstype, size, used, avail, pcent,\n"
    "                        target, drive, kind, label, serial (all of them without a list);\n"
    "                        also fullin, named: when the drive will be full at its recent rate\n"
    "      --all             list removable and CD-ROM drives too\n"
    "      --records         the drive records as the window reads them, one a line\n"
    "      --json            one JSON object with the drives (exact bytes) and the fixed-drive totals\n"
    "      --prometheus      Prometheus text format, for the node exporter's textfile collector\n"
    "      --record          store one sample of every drive in the drive history and print\n"
    "                        nothing (for a timer; the forecasts of --json and fullin come from it)\n"
    "      --check           one monitoring-plugin status line; exit 0 OK, 1 WARNING,\n"
    "                        2 CRITICAL (also an unreachable drive), 3 UNKNOWN\n"
    "  -w, --warning N       used share in percent from which a drive is red in the table, or\n"
    "                        WARNING for --check (0 to 100), for every drive (default 90 with -c)\n"
    "  -c, --critical N      used share in percent from which --check is CRITICAL, for every drive\n"
    "                        (default 95 with -w; without -w and -c, see below)\n"
    "      --usage [PATH]    what fills the drive holding PATH (default: the current folder):\n"
    "                        its largest folders and files as a tree, each holding at least\n"
    "                        1 % of the scanned space; with --json as one JSON object\n"
    "      --depth N         levels of the --usage tree (default 3)\n"
    "      --tab-file FILE   survey a saved mount table (mountinfo, mtab or fstab form);\n"
    "                        mounts that are not on this machine cannot be measured\n"
    "      --timeout SECONDS  how long to wait for slow mounts (default 5); a mount that has\n"
    "                        not answered by then is unreachable\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Without -w and -c, each drive's warning level L is the one the window keeps for it, else the\n"
    "window's common level (90 unless saved otherwise); --check warns from L and is CRITICAL from\n"
    "halfway between L and 100, rounded up (90 gives 90 and 95). Drives hidden in the window are\n"
    "left out unless --all, or a PATH on them, is given.\n"
    "Used share: (total - available to you) / total, so root's reserved blocks count as used.\n"
    "Colour only on a terminal, never when NO_COLOR is set and not empty, nor with TERM=dumb.\n"
    "\n"
    "Exit status: 0 when the drives were printed, 1 for a bad command line or a PATH on no drive,\n"
    "2 when the mount table cannot be read, 3 when the output cannot be written (with --record:\n"
    "the drive history cannot be kept),\n"
    "4 when the probe helper (quarvelin-probe) or the scan helper (quarvelin-scan) cannot be\n"
    "started or does not work, 5 when --usage was cut short (the drive stopped answering).\n"
    "With --check: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN (a bad command line too).\n";

// An option that takes a value: "--name VALUE", "--name=VALUE", "-n VALUE" or "-nVALUE".
class ValueOption {
 public:
  ValueOption(std::string_view longName, std::string_view shortName = {}) : long_(longName), short_(shortName) {}

  // True when the argument at index is this option; takes its value and moves index past it.
  bool Match(std::span<const std::string_view> arguments, std::size_t& index, std::optional<std::string_view>& value) {
    const std::string_view argument = arguments[index];
    value.reset();
    if (argument == long_ || (!short_.empty() && argument == short_)) {
      if (index + 1 < arguments.size()) value = arguments[++index];
      return true;
    }
    if (argument.size() > long_.size() && argument.starts_with(long_) && argument[long_.size()] == '=') {
      value = argument.substr(long_.size() + 1);
      return true;
    }
    if (!short_.empty() && argument.size() > short_.size() && argument.starts_with(short_)) {
      value = argument.substr(short_.size());
      return true;
    }
    return false;
  }

  std::string_view Name() const { return long_; }

 private:
  std::string_view long_;
  std::string_view short_;
};

std::optional<int> LevelOf(std::string_view text) {
  int level = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
  if (error != std::errc() || end != text.data() + text.size() || level < 0 || level > 100) return std::nullopt;
  return level;
}

// Seconds as a whole or decimal number above 0 and at most an hour, in milliseconds.
std::optional<int> MillisecondsOf(std::string_view text) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0) || seconds > 3600) return std::nullopt;
  return std::max(1, static_cast<int>(seconds * 1000 + 0.5));
}

// The message followed by the value in single quotes.
std::string WithQuoted(std::string_view message, std::string_view value) {
  std::string text(message);
  text.push_back('\'');
  text.append(value);
  text.push_back('\'');
  return text;
}

std::string_view FormName(OutputForm form) {
  switch (form) {
    case OutputForm::kRecords:
      return "--records";
    case OutputForm::kJson:
      return "--json";
    case OutputForm::kPrometheus:
      return "--prometheus";
    case OutputForm::kCheck:
      return "--check";
    case OutputForm::kRecordHistory:
      return "--record";
    case OutputForm::kTable:
      break;
  }
  return "";
}

std::string ReadLevel(std::optional<std::string_view> value, std::string_view name, int& level) {
  if (!value) return "option " + std::string(name) + " needs a number from 0 to 100";
  const auto read = LevelOf(*value);
  if (!read) return WithQuoted("option " + std::string(name) + " takes a whole number from 0 to 100, not ", *value);
  level = *read;
  return {};
}

std::string ReadTimeout(std::optional<std::string_view> value, int& timeoutMs) {
  if (!value) return "option --timeout needs a number of seconds";
  const auto read = MillisecondsOf(*value);
  if (!read) return WithQuoted("option --timeout takes a number of seconds above 0 and up to 3600, not ", *value);
  timeoutMs = *read;
  return {};
}

std::string ReadDepth(std::optional<std::string_view> value, int& depth) {
  constexpr int kMostDepth = 1000;
  int read = 0;
  const std::string_view text = value.value_or("");
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (!value || error != std::errc() || end != text.data() + text.size() || read < 0 || read > kMostDepth)
    return WithQuoted("option --depth takes a whole number from 0 to 1000, not ", text);
  depth = read;
  return {};
}

std::string ReadType(std::optional<std::string_view> value, std::string_view name, std::vector<std::string>& types) {
  if (!value || value->empty()) return "option " + std::string(name) + " needs a file system type";
  types.emplace_back(*value);
  return {};
}

// --output's list; every field once, each a known one.
std::string ReadColumns(std::string_view list, std::vector<std::string_view>& columns) {
  columns.clear();
  if (list.empty()) return "option --output needs a field name after '='";
  while (!list.empty() || columns.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    const DriveColumn* column = FindDriveColumn(name);
    if (!column) return WithQuoted("option --output has no field ", name);
    if (std::find(columns.begin(), columns.end(), column->name) != columns.end())
      return WithQuoted("option --output names a field twice: ", name);
    columns.push_back(column->name);
    if (comma != std::string_view::npos && list.empty()) return "option --output has an empty field name";
  }
  return {};
}

class ArgumentReader {
 public:
  ArgumentReader(std::span<const std::string_view> arguments, DrivesOptions& options)
      : arguments_(arguments), options_(options) {}

  std::string Read(std::size_t& index) {
    const std::string_view argument = arguments_[index];
    if (pathsOnly_ || argument == "-" || !argument.starts_with('-')) return Path(argument);
    if (argument == "--") {
      pathsOnly_ = true;
      return {};
    }
    if (argument == "--records") return ChooseForm(OutputForm::kRecords);
    if (argument == "--json") return ChooseForm(OutputForm::kJson);
    if (argument == "--prometheus") return ChooseForm(OutputForm::kPrometheus);
    if (argument == "--check") return ChooseForm(OutputForm::kCheck);
    if (argument == "--record") return ChooseForm(OutputForm::kRecordHistory);
    if (argument == "--usage") {
      options_.usage = true;
      return {};
    }
    if (argument == "--all" || argument == "-a") {
      options_.all = true;
    } else if (argument == "-h" || argument == "--human-readable") {
      options_.units = SizeUnits::kBinary;
    } else if (argument == "-H" || argument == "--si") {
      options_.units = SizeUnits::kDecimal;
    } else if (argument == "--help") {
      options_.help = true;
    } else if (argument == "--version") {
      options_.version = true;
    } else if (argument == "--output") {
      const auto fields = OutputFieldNames();
      options_.columns.assign(fields.begin(), fields.end());
    } else if (argument.starts_with("--output=")) {
      return ReadColumns(argument.substr(9), options_.columns);
    } else {
      return ReadValueOption(index);
    }
    return {};
  }

 private:
  std::string Path(std::string_view argument) {
    if (argument.empty()) return "an empty PATH names no drive";
    options_.paths.emplace_back(argument);
    return {};
  }

  std::string ChooseForm(OutputForm form) {
    if (formGiven_ && options_.form != form) {
      const auto [first, second] = std::minmax(options_.form, form);
      return std::string(FormName(first)) + " and " + std::string(FormName(second)) + " cannot be combined";
    }
    options_.form = form;
    formGiven_ = true;
    return {};
  }

  std::string ReadValueOption(std::size_t& index) {
    std::optional<std::string_view> value;
    if (ValueOption tab("--tab-file"); tab.Match(arguments_, index, value)) {
      if (!value || value->empty()) return "option --tab-file needs a file name";
      options_.tabFile = std::string(*value);
    } else if (ValueOption timeout("--timeout"); timeout.Match(arguments_, index, value)) {
      return ReadTimeout(value, options_.timeoutMs);
    } else if (ValueOption warning("--warning", "-w"); warning.Match(arguments_, index, value)) {
      options_.levelsGiven = true;
      return ReadLevel(value, warning.Name(), options_.warningLevel);
    } else if (ValueOption critical("--critical", "-c"); critical.Match(arguments_, index, value)) {
      options_.levelsGiven = true;
      return ReadLevel(value, critical.Name(), options_.criticalLevel);
    } else if (ValueOption depth("--depth"); depth.Match(arguments_, index, value)) {
      return ReadDepth(value, options_.depth);
    } else if (ValueOption type("--type", "-t"); type.Match(arguments_, index, value)) {
      return ReadType(value, type.Name(), options_.types);
    } else if (ValueOption excluded("--exclude-type", "-x"); excluded.Match(arguments_, index, value)) {
      return ReadType(value, excluded.Name(), options_.excludedTypes);
    } else {
      return WithQuoted("unknown option ", arguments_[index]);
    }
    return {};
  }

  std::span<const std::string_view> arguments_;
  DrivesOptions& options_;
  bool formGiven_ = false;
  bool pathsOnly_ = false;
};

}  // namespace

ParsedDrivesOptions ParseDrivesOptions(std::span<const std::string_view> arguments) {
  ParsedDrivesOptions parsed;
  ArgumentReader reader(arguments, parsed.options);
  for (std::size_t index = 0; index < arguments.size() && parsed.error.empty(); ++index)
    parsed.error = reader.Read(index);
  const DrivesOptions& options = parsed.options;
  if (parsed.error.empty() && options.usage && options.form != OutputForm::kTable && options.form != OutputForm::kJson)
    parsed.error = std::string("--usage and ") + std::string(FormName(options.form)) + " cannot be combined";
  if (parsed.error.empty() && options.usage && options.paths.size() > 1)
    parsed.error = "--usage takes one PATH at most";
  if (parsed.error.empty() && options.form == OutputForm::kCheck && options.warningLevel > options.criticalLevel)
    parsed.error = "the warning level " + std::to_string(options.warningLevel) + " is above the critical level " +
                   std::to_string(options.criticalLevel);
  return parsed;
}

bool AsksForCheck(std::span<const std::string_view> arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--check") return true;
  }
  return false;
}

std::string_view DrivesHelpText() { return kHelp; }

}  // namespace quarvelin
