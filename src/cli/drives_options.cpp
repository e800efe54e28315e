/*
 * Turns the command line into a DrivesOptions and writes the --help text, both from one table of
 * options. An ArgumentReader takes the arguments in order, looks each option up in that table and
 * calls its setter, which writes into the options being filled. Errors travel as strings: an empty
 * one means success, and the first one that is not empty ends the reading. Rules that span several
 * options are checked only after the last argument, since an option's form may be named after it.
 * The help text walks the same table, so parsing and help share their names.
 */
#include "cli/drives_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "fleet/fleet_queries.h"
#include "fleet/server_url.h"

namespace quarvelin {
namespace {

constexpr std::string_view kHelpHead =
    "Usage: quarvelin-drives [OPTION]... [PATH]...\n"
    "Print the drives (mounted file systems as drive letters), their sizes and free space,\n"
    "as the Quarvelin window shows them. Removable and CD-ROM drives are left out.\n"
    "With PATHs, only the drives holding them, found as df finds them (links followed, the path\n"
    "must exist), by the probe helper, so that a path on a dead mount cannot hold the command.\n"
    "\n";

// The levels and exit statuses named here are plain text, not derived from the constants that
// decide them (such as kOutputStatus in drives_main.cpp), so a change to one needs a change to the
// other. The lines are broken by hand, as only the field lists are wrapped by code.
constexpr std::string_view kHelpTail =
    "\n"
    "Used share: (total - available to you) / total, so root's reserved blocks count as used.\n"
    "Short options may stand together (-hT, -ht ext4). An option that does nothing with the\n"
    "chosen form (--prometheus --output) is refused.\n"
    "Colour only on a terminal, never when NO_COLOR is set and not empty, nor with TERM=dumb.\n"
    "Without -w and -c, each drive's warning level L is the one the window keeps for it, else the\n"
    "window's common level (90 unless saved otherwise); --check warns from L and is CRITICAL from\n"
    "halfway between L and 100, rounded up (90 gives 90 and 95). Drives hidden in the window are\n"
    "left out unless --all, or a PATH on them, is given.\n"
    "\n"
    "Exit status: 0 when the drives were printed, 1 for a bad command line, a PATH that is missing\n"
    "or on no drive, or a selection that leaves no drive (no file systems processed),\n"
    "2 when the mount table cannot be read, 3 when the output cannot be written (with --record:\n"
    "the drive history cannot be kept),\n"
    "4 when the probe helper (quarvelin-probe) or the scan helper (quarvelin-scan) cannot be\n"
    "started or does not work, 5 when --usage was cut short (the drive stopped answering).\n"
    "With --check: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN (a bad command line too).\n"
    "With --from: 3 when the server cannot be asked or does not answer within --timeout.\n";

// In an option's help, these stand for the --output fields, from the table of columns.
constexpr std::string_view kAllFieldsMark = "{fields}";
constexpr std::string_view kNamedFieldsMark = "{named}";

// Seconds as a whole or decimal number above 0 and at most an hour, in milliseconds.
std::optional<int> MillisecondsOf(std::string_view text) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // Requiring end to be the end of the text refuses trailing characters, as in "5s". Writing the
  // test as !(seconds > 0) refuses NaN too, which seconds <= 0 would let through; infinity fails
  // the upper limit.
  if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0) || seconds > 3600) return std::nullopt;
  // Rounds to the nearest millisecond: "2.5" gives 2500. A tiny value such as "0.0001" would round
  // to 0, so it is raised to 1 and a timeout is never zero.
  return std::max(1, static_cast<int>(seconds * 1000 + 0.5));
}

// Only bare digits in range pass: "90%" fails at the end test, "-1" at the range test, and "+5" or
// an empty text already in from_chars, which takes neither.
std::optional<int> LevelOf(std::string_view text) {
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

// The table is the form without an option of its own, so it has no name here. Callers build
// messages only for the other forms; one that could pass kTable would print a gap.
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

// Shared by the used and the free levels. The target is written only once the value is known to be
// good, so after an error it still holds what it had before.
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
  // A missing value is read as an empty text, so it ends in the same message as a bad one, with
  // empty quotes.
  const std::string_view text = value.value_or("");
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (!value || error != std::errc() || end != text.data() + text.size() || read < 0 || read > kMostDepth)
    return WithQuoted("option --depth takes a whole number from 0 to 1000, not ", text);
  depth = read;
  return {};
}

// Adds to the list instead of replacing it, which is what makes -t and -x repeatable.
std::string ReadType(std::optional<std::string_view> value, std::string_view name, std::vector<std::string>& types) {
  if (!value || value->empty()) return "option " + std::string(name) + " needs a file system type";
  types.emplace_back(*value);
  return {};
}

// --output's list; every field once, each a known one.
std::string ReadColumns(std::string_view list, std::vector<std::string_view>& columns) {
  // A second --output replaces the list of the first instead of adding to it.
  columns.clear();
  if (list.empty()) return "option --output needs a field name after '='";
  while (!list.empty() || columns.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    const DriveColumn* column = FindDriveColumn(name);
    if (!column) return WithQuoted("option --output has no field ", name);
    // The name from the column table is compared and stored, not the user's text. The stored views
    // therefore don't depend on the command line's memory.
    if (std::find(columns.begin(), columns.end(), column->name) != columns.end())
      return WithQuoted("option --output names a field twice: ", name);
    columns.push_back(column->name);
    // A comma with nothing after it, as in "size,", leaves the list empty, which would otherwise
    // end the loop as if the list were complete. An empty name elsewhere goes through the look-up
    // above like any other name.
    if (comma != std::string_view::npos && list.empty()) return "option --output has an empty field name";
  }
  return {};
}

// The forms an option does something in, as a mask.
constexpr unsigned FormBit(OutputForm form) { return 1u << static_cast<unsigned>(form); }
// Sets every bit up to and including kRecordHistory's. This covers all forms only while
// kRecordHistory has the highest value in OutputForm; a form placed after it would be missing from
// the mask.
constexpr unsigned kEveryForm = (FormBit(OutputForm::kRecordHistory) << 1) - 1;
constexpr unsigned kTableOnly = FormBit(OutputForm::kTable);

// With kAfterEqualsOnly the next argument is never taken as the value: in "--output size" the word
// size is a PATH, and only "--output=size" names a column.
enum class Value { kNone, kNeeded, kAfterEqualsOnly };

// What the setters work on. formGiven tells a form the user chose from the default one, so that
// the first form option is never taken for a conflict.
struct Reading {
  DrivesOptions& options;
  bool formGiven = false;
};

// One option of the command line: its names, whether it takes a value, the forms it does
// something in (given in another form it is refused), and what it does.
struct OptionEntry {
  // Names must be unique in the table, as the look-ups return the first match.
  char shortName;  // '\0': none
  std::string_view longName;
  Value value;
  // Tested by CheckCombinations against the final form, not while the option is read.
  unsigned forms;
  // Gets no value when none was given, which differs from an empty one ("--type="). Returns the
  // error message, or an empty string when the option was applied.
  std::string (*apply)(Reading& reading, std::optional<std::string_view> value, std::string_view name);
  std::string_view argument;  // as --help names the value ("SIZE", "[=FIELD,...]")
  std::string_view help;      // --help's words, lines parted by '\n'
};

// Giving the same form twice is accepted; two different forms are refused.
std::string ChooseForm(Reading& reading, OutputForm form) {
  if (reading.formGiven && reading.options.form != form) {
    // Sorting the two by enum value makes the message the same for "--json --check" and "--check
    // --json".
    const auto [first, second] = std::minmax(reading.options.form, form);
    return std::string(FormName(first)) + " and " + std::string(FormName(second)) + " cannot be combined";
  }
  reading.options.form = form;
  reading.formGiven = true;
  return {};
}

template <OutputForm form>
std::string SetForm(Reading& reading, std::optional<std::string_view>, std::string_view) {
  return ChooseForm(reading, form);
}

// The member to set is a template argument, so each flag gets a plain function that fits
// OptionEntry::apply. A flag can only be switched on; no option clears one.
template <bool DrivesOptions::*Flag>
std::string SetFlag(Reading& reading, std::optional<std::string_view>, std::string_view) {
  reading.options.*Flag = true;
  return {};
}

// Resets the block size too, so that nothing of an earlier -B remains: of -h, -H, -k and -B, the
// last one given decides.
template <SizeUnits units>
std::string SetUnits(Reading& reading, std::optional<std::string_view>, std::string_view) {
  reading.options.units = units;
  reading.options.blockSize = 1024;
  return {};
}

// df's SIZE: a number, a unit (K M G T P E: powers of 1024; KB MB ...: of 1000; KiB ...: 1024), or both.
std::optional<std::int64_t> BlockSizeOf(std::string_view text) {
  // Stays 1 when the text begins with a unit, so "M" means the same as "1M".
  std::int64_t number = 1;
  const char* end = text.data();
  // Numbers are read only from a leading digit. A text such as "-5" is thus taken as a unit as a
  // whole and refused, because '-' is no unit letter.
  if (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || number <= 0) return std::nullopt;
    end = stop;
  }
  std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  // A bare number is a size in bytes: "4096" gives 4096. An empty text also arrives here with no
  // unit, and is refused.
  if (unit.empty()) return text.empty() ? std::nullopt : std::optional(number);
  constexpr std::string_view kLetters = "KMGTPE";
  // The position in kLetters is one less than the exponent: K is 0, M is 1. Of the small letters
  // only k is accepted.
  const std::size_t power = kLetters.find(static_cast<char>(unit.front() == 'k' ? 'K' : unit.front()));
  unit.remove_prefix(1);
  if (power == std::string_view::npos || !(unit.empty() || unit == "B" || unit == "iB")) return std::nullopt;
  const std::int64_t base = unit == "B" ? 1000 : 1024;
  // Runs power + 1 times: "2M" is 2 * 1024 * 1024 = 2097152, and "1MB" is 1000 * 1000 = 1000000.
  // "8E" would be 2 to the 63rd, one more than the type holds, so the overflow test refuses it,
  // while "7E" fits.
  for (std::size_t i = 0; i <= power; ++i)
    if (__builtin_mul_overflow(number, base, &number)) return std::nullopt;
  return number;
}

std::string SetBlockSize(Reading& reading, std::optional<std::string_view> value, std::string_view name) {
  const auto size = value ? BlockSizeOf(*value) : std::nullopt;
  if (!size)
    return WithQuoted("option " + std::string(name) + " takes a block size (1K, 1M, 4096, 1MB), not ",
                      value.value_or(""));
  reading.options.units = SizeUnits::kBlocks;
  reading.options.blockSize = *size;
  return {};
}

std::string SetKilobytes(Reading& reading, std::optional<std::string_view>, std::string_view) {
  reading.options.units = SizeUnits::kBlocks;
  reading.options.blockSize = 1024;
  return {};
}

std::string SetTabFile(Reading& reading, std::optional<std::string_view> value, std::string_view) {
  if (!value || value->empty()) return "option --tab-file needs a file name";
  reading.options.tabFile = std::string(*value);
  return {};
}

// Setting levelsGiven makes the levels count for every drive in place of each drive's own. With -w
// alone the critical level keeps its default, so both then apply.
std::string SetWarning(Reading& reading, std::optional<std::string_view> value, std::string_view name) {
  reading.options.levelsGiven = true;
  return ReadLevel(value, name, reading.options.warningLevel);
}

std::string SetCritical(Reading& reading, std::optional<std::string_view> value, std::string_view name) {
  reading.options.levelsGiven = true;
  return ReadLevel(value, name, reading.options.criticalLevel);
}

// The number is a free share, unlike that of -w: drives_main.cpp turns 10 % free into a level of
// 90 % used. On an error a 0 is stored, but the error ends the parse before it can be used.
std::string SetFilesWarning(Reading& reading, std::optional<std::string_view> value, std::string_view name) {
  int level = 0;
  std::string error = ReadLevel(value, name, level);
  reading.options.filesWarningFree = level;
  return error;
}

std::string SetFilesCritical(Reading& reading, std::optional<std::string_view> value, std::string_view name) {
  int level = 0;
  std::string error = ReadLevel(value, name, level);
  reading.options.filesCriticalFree = level;
  return error;
}

std::string SetTimeout(Reading& reading, std::optional<std::string_view> value, std::string_view) {
  return ReadTimeout(value, reading.options.timeoutMs);
}

std::string SetDepth(Reading& reading, std::optional<std::string_view> value, std::string_view) {
  return ReadDepth(value, reading.options.depth);
}

std::string SetType(Reading& reading, std::optional<std::string_view> value, std::string_view name) {
  return ReadType(value, name, reading.options.types);
}

std::string SetExcludedType(Reading& reading, std::optional<std::string_view> value, std::string_view name) {
  return ReadType(value, name, reading.options.excludedTypes);
}

// outputGiven is what CheckCombinations looks at to refuse -P, -T and -i next to --output.
std::string SetOutput(Reading& reading, std::optional<std::string_view> value, std::string_view) {
  reading.options.outputGiven = true;
  if (value) return ReadColumns(*value, reading.options.columns);
  const auto fields = OutputFieldNames();
  reading.options.columns.assign(fields.begin(), fields.end());
  return {};
}

std::string SetFrom(Reading& reading, std::optional<std::string_view> value, std::string_view) {
  if (!value || value->empty()) return "option --from needs the Prometheus server's URL";
  const CheckedServerUrl checked = CheckServerUrl(*value);
  if (!checked.error.empty()) return "option --from: " + checked.error;
  reading.options.fromUrl = checked.url;
  return {};
}

// The selector must both parse and pass FleetSelectorProblem before anything is stored. matchGiven
// is kept apart from the matchers, so that --match without --from can be reported.
std::string SetMatch(Reading& reading, std::optional<std::string_view> value, std::string_view) {
  if (!value) return "option --match needs a label selector such as '{job=\"node\"}'";
  ParsedLabelSelector parsed = ParseLabelSelector(*value);
  if (parsed.error.empty()) parsed.error = FleetSelectorProblem(parsed.matchers);
  if (!parsed.error.empty()) return "option --match: " + parsed.error;
  reading.options.matchers = std::move(parsed.matchers);
  reading.options.matchGiven = true;
  return {};
}

constexpr unsigned kTableOrJson = kTableOnly | FormBit(OutputForm::kJson);
constexpr unsigned kTableOrCheck = kTableOnly | FormBit(OutputForm::kCheck);

// A row here is enough for an option to be parsed, listed by --help and included in
// DrivesOptionSpellings, and the row order is the order in both. The form options carry kEveryForm
// because ChooseForm already reports their conflicts with a clearer message.
const std::array kOptions{
    OptionEntry{'h', "--human-readable", Value::kNone, kTableOnly, SetUnits<SizeUnits::kBinary>, "",
                "sizes in powers of 1024, as df -h (64M, 2.0G)"},
    OptionEntry{'H', "--si", Value::kNone, kTableOnly, SetUnits<SizeUnits::kDecimal>, "",
                "sizes in powers of 1000, as df -H"},
    OptionEntry{'k', "", Value::kNone, kTableOnly, SetKilobytes, "", "sizes in 1024-byte blocks, as df -k"},
    OptionEntry{'B', "--block-size", Value::kNeeded, kTableOnly, SetBlockSize, "SIZE",
                "sizes in blocks of SIZE (1K, 1M, 1MB, 4096), rounded up"},
    OptionEntry{'i', "--inodes", Value::kNone, kTableOnly, SetFlag<&DrivesOptions::inodes>, "",
                "inode counts in place of sizes"},
    OptionEntry{'P', "--portability", Value::kNone, kTableOnly, SetFlag<&DrivesOptions::posix>, "",
                "df's portable format: one line per drive, nothing shortened"},
    OptionEntry{'T', "--print-type", Value::kNone, kTableOnly, SetFlag<&DrivesOptions::printType>, "",
                "with -P, the file system type too"},
    OptionEntry{'\0', "--total", Value::kNone, kTableOnly, SetFlag<&DrivesOptions::total>, "",
                "end a chosen table (-P, -i, --output) in a line summing the drives"},
    OptionEntry{'l', "--local", Value::kNone, kEveryForm, SetFlag<&DrivesOptions::localOnly>, "", "no network drives"},
    OptionEntry{'t', "--type", Value::kNeeded, kEveryForm, SetType, "TYPE",
                "only drives of this file system type (repeatable)"},
    OptionEntry{'x', "--exclude-type", Value::kNeeded, kEveryForm, SetExcludedType, "TYPE",
                "no drives of this file system type (repeatable)"},
    OptionEntry{'\0', "--output", Value::kAfterEqualsOnly, kTableOrJson, SetOutput, "[=FIELD,...]",
                "these columns: {fields}\n(all of them without a list);\nalso, named: {named}"},
    OptionEntry{'a', "--all", Value::kNone, kEveryForm, SetFlag<&DrivesOptions::all>, "",
                "list removable and CD-ROM drives too, and the drives hidden\nin the window"},
    OptionEntry{'\0', "--records", Value::kNone, kEveryForm, SetForm<OutputForm::kRecords>, "",
                "the drive records as the window reads them, one a line"},
    OptionEntry{'\0', "--json", Value::kNone, kEveryForm, SetForm<OutputForm::kJson>, "",
                "one JSON object with the drives (exact bytes) and the fixed-drive totals"},
    OptionEntry{'\0', "--prometheus", Value::kNone, kEveryForm, SetForm<OutputForm::kPrometheus>, "",
                "Prometheus text format, for the node exporter's textfile collector"},
    OptionEntry{'\0', "--record", Value::kNone, kEveryForm, SetForm<OutputForm::kRecordHistory>, "",
                "store one sample of every drive in the drive history and print\n"
                "nothing (for a timer; the forecasts of --json and fullin come from it)"},
    OptionEntry{'\0', "--check", Value::kNone, kEveryForm, SetForm<OutputForm::kCheck>, "",
                "one monitoring-plugin status line; exit 0 OK, 1 WARNING,\n"
                "2 CRITICAL (also an unreachable drive), 3 UNKNOWN"},
    OptionEntry{'w', "--warning", Value::kNeeded, kTableOrCheck, SetWarning, "N",
                "used share in percent from which a drive is red in the table, or\n"
                "WARNING for --check (0 to 100), for every drive (default 90 with -c)"},
    OptionEntry{'c', "--critical", Value::kNeeded, FormBit(OutputForm::kCheck), SetCritical, "N",
                "used share in percent from which --check is CRITICAL, for every drive\n"
                "(default 95 with -w; without -w and -c, see below)"},
    OptionEntry{'W', "--iwarning", Value::kNeeded, FormBit(OutputForm::kCheck), SetFilesWarning, "N",
                "free files (inodes) in percent up to which --check is WARNING, on\n"
                "file systems that count them (default: as for the space)"},
    OptionEntry{'K', "--icritical", Value::kNeeded, FormBit(OutputForm::kCheck), SetFilesCritical, "N",
                "free files (inodes) in percent up to which --check is CRITICAL\n"
                "(default: as for the space)"},
    // --usage is refused outside the table and --json by its own message (see ParseDrivesOptions).
    OptionEntry{'\0', "--usage", Value::kNone, kEveryForm, SetFlag<&DrivesOptions::usage>, "[PATH]",
                "what fills the drive holding PATH (default: the current folder):\n"
                "its largest folders and files as a tree, each holding at least\n"
                "1 % of the scanned space; with --json as one JSON object"},
    OptionEntry{'\0', "--depth", Value::kNeeded, kEveryForm, SetDepth, "N", "levels of the --usage tree (default 3)"},
    OptionEntry{'\0', "--tab-file", Value::kNeeded, kEveryForm, SetTabFile, "FILE",
                "survey a saved mount table (mountinfo, mtab or fstab form);\n"
                "mounts that are not on this machine cannot be measured"},
    OptionEntry{'\0', "--timeout", Value::kNeeded, kEveryForm, SetTimeout, "SECONDS",
                "how long to wait for slow mounts (default 5); a mount that has\n"
                "not answered by then is unreachable. The limit is per mount, for\n"
                "all its calls together (df's two and a read of its first entry);\n"
                "with --from, for the server"},
    OptionEntry{'\0', "--from", Value::kNeeded, kTableOrJson | FormBit(OutputForm::kCheck), SetFrom, "URL",
                "the drives of every machine a Prometheus server watches (its node\n"
                "exporters' series), with a leading Machine column; the secret it is\n"
                "asked with comes from the settings' [Fleet] Token File="},
    OptionEntry{'\0', "--match", Value::kNeeded, kTableOrJson | FormBit(OutputForm::kCheck), SetMatch, "SELECTOR",
                "with --from, only the machines this label selector picks\n"
                "({job=\"node\"}, {instance=~\"db.*\"})"},
    OptionEntry{'\0', "--help", Value::kNone, kEveryForm, SetFlag<&DrivesOptions::help>, "", "show this help and exit"},
    OptionEntry{'\0', "--version", Value::kNone, kEveryForm, SetFlag<&DrivesOptions::version>, "",
                "show the version and exit"},
};

// Only the full name matches; shortened ones such as "--recor" are unknown options.
const OptionEntry* LongOption(std::string_view name) {
  const auto found = std::find_if(kOptions.begin(), kOptions.end(), [&](const auto& o) { return o.longName == name; });
  return found == kOptions.end() ? nullptr : &*found;
}

const OptionEntry* ShortOption(char name) {
  const auto found = std::find_if(kOptions.begin(), kOptions.end(), [&](const auto& o) { return o.shortName == name; });
  return found == kOptions.end() ? nullptr : &*found;
}

// How an option given on the command line is named in messages: as the user wrote it.
std::string ShownName(const OptionEntry& option, bool asShort) {
  // The braces make a text of two characters. With parentheses the '-' would be taken as a count
  // of repetitions.
  return asShort ? std::string{'-', option.shortName} : std::string(option.longName);
}

// Reads the arguments and remembers which options were given, for the checks at the end. It writes
// into the caller's options by reference, so these must outlive it.
class ArgumentReader {
 public:
  ArgumentReader(std::span<const std::string_view> arguments, DrivesOptions& options)
      : arguments_(arguments), reading_{options} {}

  // Handles the argument at index and moves index on when the option takes the next argument as
  // its value. The caller then adds one as usual, so the value is not read again as an argument.
  std::string Read(std::size_t& index) {
    const std::string_view argument = arguments_[index];
    // A lone "-" is a PATH, and after "--" so is everything, even a text that begins with '-'. An
    // empty argument also arrives here and is refused by Path.
    if (pathsOnly_ || argument == "-" || !argument.starts_with('-')) return Path(argument);
    if (argument == "--") {
      pathsOnly_ = true;
      return {};
    }
    return argument.starts_with("--") ? ReadLong(index) : ReadShorts(index);
  }

  // Refuses options given in a form they do nothing in, and combinations df refuses.
  std::string CheckCombinations() const {
    // Must run after the last argument: in "-h --json" the form is not yet known when -h is read.
    const DrivesOptions& options = reading_.options;
    for (const auto& [option, asShort] : given_) {
      if ((option->forms & FormBit(options.form)) != 0) continue;
      const std::string name = "option " + ShownName(*option, asShort);
      // These options can meet the table form, which has no name to print, so the message names
      // the form they need instead.
      if (option->forms == FormBit(OutputForm::kCheck)) return name + " does nothing without --check";
      return name + " does nothing with " + std::string(FormName(options.form));
    }
    // -P and -i choose the table's columns themselves, and -T adds one to those of -P, so a column
    // list would compete with them. Only the table form matters: with any other, the loop above
    // has already refused these options.
    if (options.outputGiven && options.form == OutputForm::kTable) {
      for (const auto& [flag, name] :
           {std::pair{options.posix, "-P"}, {options.printType, "-T"}, {options.inodes, "-i"}})
        if (flag) return std::string("options ") + name + " and --output cannot be combined";
    }
    for (const std::string& type : options.types) {
      if (std::find(options.excludedTypes.begin(), options.excludedTypes.end(), type) != options.excludedTypes.end())
        return WithQuoted("the file system type ", type) + " is both selected and excluded";
    }
    return {};
  }

 private:
  std::string Path(std::string_view argument) {
    if (argument.empty()) return "an empty PATH names no drive";
    reading_.options.paths.emplace_back(argument);
    return {};
  }

  std::string Apply(const OptionEntry& option, bool asShort, std::optional<std::string_view> value) {
    // Keeps the spelling the user chose, so that a later refusal says "-w" or "--warning" as
    // typed.
    given_.emplace_back(&option, asShort);
    // Setters are given the long name where there is one, so "-w x" is reported as --warning. For
    // -k the name is a temporary that lives until apply returns; a setter may use it but not keep
    // a view of it.
    return option.apply(reading_, value, option.longName.empty() ? ShownName(option, true) : option.longName);
  }

  // "--name", "--name=VALUE" or "--name VALUE".
  std::string ReadLong(std::size_t& index) {
    const std::string_view argument = arguments_[index];
    // Splits at the first '=' only, so a value may hold more of them, as a selector for --match
    // does.
    const std::size_t equals = argument.find('=');
    const OptionEntry* option = LongOption(argument.substr(0, equals));
    if (!option) return WithQuoted("unknown option ", argument);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) {
      if (option->value == Value::kNone) return "option " + std::string(option->longName) + " takes no value";
      value = argument.substr(equals + 1);
    } else if (option->value == Value::kNeeded && index + 1 < arguments_.size()) {
      // The next argument is taken whatever it looks like: "--type -x" selects a type named "-x".
      // When no argument is left the value stays missing, and the setter words the error.
      value = arguments_[++index];
    }
    return Apply(*option, false, value);
  }

  // Short options, alone or together ("-hT", "-ht ext4", "-text4"): one that takes a value takes
  // the rest of the argument, or the next argument.
  std::string ReadShorts(std::size_t& index) {
    const std::string_view argument = arguments_[index];
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const OptionEntry* option = ShortOption(argument[at]);
      if (!option) return WithQuoted("unknown option ", std::string{'-', argument[at]});
      // A short option that needs no value lets the loop go on to the next letter.
      if (option->value != Value::kNeeded) {
        if (std::string error = Apply(*option, true, std::nullopt); !error.empty()) return error;
        continue;
      }
      std::optional<std::string_view> value;
      if (at + 1 < argument.size())
        value = argument.substr(at + 1);
      else if (index + 1 < arguments_.size())
        value = arguments_[++index];
      // Ends the argument, since the rest of it is the value. "-text4" gives t the value "ext4";
      // in "-ht ext4", h is applied first, then t stands last and takes the next argument.
      return Apply(*option, true, value);
    }
    return {};
  }

  std::span<const std::string_view> arguments_;
  Reading reading_;
  // In the order given, so the first misplaced option is the one reported. The pointers lead into
  // kOptions, which lives as long as the program.
  std::vector<std::pair<const OptionEntry*, bool>> given_;
  bool pathsOnly_ = false;
};

// --from reads other machines: what picks local drives does nothing with it.
std::string FleetCombinationProblem(const DrivesOptions& options) {
  if (!options.fromUrl) return options.matchGiven ? "option --match does nothing without --from" : "";
  if (!options.paths.empty()) return "--from takes no PATH";
  for (const auto& [given, name] : {std::pair{options.usage, "--usage"},
                                    {options.tabFile.has_value(), "--tab-file"},
                                    {options.localOnly, "-l"},
                                    {options.all, "-a"}})
    if (given) return std::string("option ") + name + " does nothing with --from";
  return {};
}

}  // namespace

// The first problem found is the one reported, since every check runs only while the error is
// empty. The checks apply with --help and --version too. After an error the options hold what was
// read up to then, so a caller must look at the error first.
ParsedDrivesOptions ParseDrivesOptions(std::span<const std::string_view> arguments) {
  ParsedDrivesOptions parsed;
  ArgumentReader reader(arguments, parsed.options);
  for (std::size_t index = 0; index < arguments.size() && parsed.error.empty(); ++index)
    parsed.error = reader.Read(index);
  if (parsed.error.empty()) parsed.error = reader.CheckCombinations();
  const DrivesOptions& options = parsed.options;
  if (parsed.error.empty() && options.usage && options.form != OutputForm::kTable && options.form != OutputForm::kJson)
    parsed.error = std::string("--usage and ") + std::string(FormName(options.form)) + " cannot be combined";
  if (parsed.error.empty() && options.usage && options.paths.size() > 1)
    parsed.error = "--usage takes one PATH at most";
  // These are free shares, so the warning has to come at the larger number: 20 and 10 are fine, 10
  // and 20 are refused, equal levels pass. Checked only when both are given.
  if (parsed.error.empty() && options.filesWarningFree && options.filesCriticalFree &&
      *options.filesWarningFree < *options.filesCriticalFree)
    parsed.error = "the free files' warning level " + std::to_string(*options.filesWarningFree) +
                   " is below their critical level " + std::to_string(*options.filesCriticalFree);
  if (parsed.error.empty()) parsed.error = FleetCombinationProblem(options);
  // Used shares run the other way, so the warning must not be above the critical level. Limited to
  // --check because the table has no critical level: there "-w 97" is valid, though it is above
  // the default 95 for critical.
  if (parsed.error.empty() && options.form == OutputForm::kCheck && options.warningLevel > options.criticalLevel)
    parsed.error = "the warning level " + std::to_string(options.warningLevel) + " is above the critical level " +
                   std::to_string(options.criticalLevel);
  return parsed;
}

// Searches the raw arguments because the parser stops at the first error, possibly before it
// reaches --check: with "--bogus --check" the fault must still be told as a status line. After
// "--" the word would be a PATH.
bool AsksForCheck(std::span<const std::string_view> arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--check") return true;
  }
  return false;
}

namespace {

constexpr std::size_t kHelpColumn = 24;  // where the options' words begin
constexpr std::size_t kHelpWidth = 90;

// The words of a list, parted by ", ", broken into lines of the help's width; the first line
// starts after `used` characters of its line.
std::string WrappedList(const std::vector<std::string>& items, std::size_t used) {
  std::string text;
  std::size_t column = used;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The comma belongs to the item before its width is measured, so it cannot run past the limit.
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    // The first item stays on its line whatever its length, and an item too long for a line is not
    // split. The 1 counts the space that parts it from the item before.
    if (i > 0 && column + 1 + item.size() > kHelpWidth) {
      text.append("\n").append(kHelpColumn, ' ');
      column = kHelpColumn;
    } else if (i > 0) {
      text.push_back(' ');
      ++column;
    }
    text.append(item);
    column += item.size();
  }
  return text;
}

std::string FieldsText(std::string_view mark, std::size_t used) {
  std::vector<std::string> items;
  if (mark == kAllFieldsMark) {
    for (const std::string_view field : OutputFieldNames()) items.emplace_back(field);
  } else {
    for (const NamedField& field : NamedOnlyFields())
      items.push_back(std::string(field.name) + " (" + std::string(field.meaning) + ")");
  }
  return WrappedList(items, used);
}

// One line of an option's words that starts at this column, its marks replaced by the field lists.
std::string HelpLine(std::string_view line, std::size_t column) {
  // Replaces one mark per line at most, and what follows the mark is not counted when the list is
  // wrapped. A help text should therefore have each mark on a line of its own, at its end.
  for (const std::string_view mark : {kAllFieldsMark, kNamedFieldsMark}) {
    if (const std::size_t at = line.find(mark); at != std::string_view::npos)
      return std::string(line.substr(0, at)) + FieldsText(mark, column + at) +
             std::string(line.substr(at + mark.size()));
  }
  return std::string(line);
}

void AppendOptionHelp(const OptionEntry& option, std::string& help) {
  std::string names = option.shortName != '\0' ? std::string{' ', ' ', '-', option.shortName} : "    ";
  if (!option.longName.empty()) names.append(option.shortName != '\0' ? ", " : "  ").append(option.longName);
  // "[=FIELD,...]" is joined to its option, as the value must follow '=' directly. The "[PATH]" of
  // --usage gets a space, because that option takes no value and the PATH is a separate argument.
  if (!option.argument.empty()) names.append(option.argument.front() == '[' && option.value != Value::kNone ? "" : " ");
  names.append(option.argument);
  // Leaves at least two spaces between names and words. "  -h, --human-readable" has 22 characters
  // and just fits with 2; "      --output[=FIELD,...]" has 26, so its words begin at 28 instead of
  // 24.
  help.append(names).append(names.size() + 2 <= kHelpColumn ? kHelpColumn - names.size() : 2, ' ');
  std::size_t column = std::max(kHelpColumn, names.size() + 2);
  std::string_view words = option.help;
  // The first pass always runs, so an option without words still gets its line end. Later lines
  // begin at kHelpColumn even when long names pushed the first one further right.
  for (bool first = true; !words.empty() || first; first = false, column = kHelpColumn) {
    const std::size_t end = words.find('\n');
    if (!first) help.append(kHelpColumn, ' ');
    help.append(HelpLine(words.substr(0, end), column)).push_back('\n');
    words = end == std::string_view::npos ? std::string_view{} : words.substr(end + 1);
  }
}

std::string MakeHelpText() {
  std::string help(kHelpHead);
  for (const OptionEntry& option : kOptions) AppendOptionHelp(option, help);
  help.append(kHelpTail);
  return help;
}

}  // namespace

std::string_view DrivesHelpText() {
  // Built once, on the first call; being static, it keeps the returned view valid after the
  // function ends.
  static const std::string help = MakeHelpText();
  return help;
}

// Short and long names are separate entries, dashes included, in table order; a name the option
// lacks is left out.
std::vector<std::string> DrivesOptionSpellings() {
  std::vector<std::string> spellings;
  for (const OptionEntry& option : kOptions) {
    if (option.shortName != '\0') spellings.push_back(std::string{'-', option.shortName});
    if (!option.longName.empty()) spellings.emplace_back(option.longName);
  }
  return spellings;
}

}  // namespace quarvelin
