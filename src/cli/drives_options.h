#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/drive_columns.h"
#include "fleet/label_selector.h"
#include "settings/setting_declarations.h"

// The command line of quarvelin-drives.
namespace quarvelin {

enum class OutputForm { kTable, kRecords, kJson, kPrometheus, kCheck, kRecordHistory };

inline constexpr int kDefaultWarningLevel = settings::kWarningLevel.initial;  // as the window starts
inline constexpr int kDefaultCriticalLevel = 95;
inline constexpr int kDefaultTimeoutMs = 5000;  // as the node exporter's mount timeout

struct DrivesOptions {
  OutputForm form = OutputForm::kTable;
  bool all = false;                           // CD-ROM and removable drives too
  std::optional<std::string> tabFile;         // a saved mount table in place of the live one
  int warningLevel = kDefaultWarningLevel;    // used % from which a drive's figure is red, or --check warns
  int criticalLevel = kDefaultCriticalLevel;  // used % from which --check is critical
  int timeoutMs = kDefaultTimeoutMs;          // --timeout: how long slow mounts are waited for
  bool levelsGiven = false;                   // -w or -c: the levels above for every drive, else each drive's own
  std::optional<int> filesWarningFree;        // -W: free files (inodes) in % up to which --check warns
  std::optional<int> filesCriticalFree;       // -K: free files (inodes) in % up to which --check is critical
  SizeUnits units = SizeUnits::kWindow;
  std::int64_t blockSize = 1024;           // -k, -B SIZE: sizes in blocks of this many bytes
  bool inodes = false;                     // -i: inode counts in place of sizes
  bool printType = false;                  // -T: the file system type (the default table has it)
  bool posix = false;                      // -P: df's portable format, one line per drive, nothing shortened
  bool total = false;                      // --total: a chosen table ends in a line summing every drive
  bool localOnly = false;                  // -l: no network drives
  bool outputGiven = false;                // --output was given
  std::vector<std::string> types;          // -t: only these file system types
  std::vector<std::string> excludedTypes;  // -x: not these
  std::vector<std::string_view> columns;   // --output: these columns (names of DriveColumns)
  std::vector<std::string> paths;          // only the drives holding these paths
  bool usage = false;                      // --usage: what fills the drive of the path (kTable or kJson form)
  int depth = 3;                           // --depth: levels of the --usage tree
  std::optional<std::string> fromUrl;      // --from: other machines' drives from this Prometheus server
  std::vector<LabelMatcher> matchers;      // --match: only the machines these select
  bool matchGiven = false;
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

// Whether the command line asks for --check, however bad the rest of it is: a monitoring system
// then gets its UNKNOWN status for a bad command line.
bool AsksForCheck(std::span<const std::string_view> arguments);

// The text of --help.
std::string_view DrivesHelpText();

// Every option as it is spelled on a command line ("-h", "--human-readable", ...), from the table
// that defines them: what --help and the manual page must each name.
std::vector<std::string> DrivesOptionSpellings();

}  // namespace quarvelin
