// quarvelin-drives: the drives as the window shows them, printed once to standard output.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_version.h"
#include "cli/drive_forecasts.h"
#include "cli/drive_selection.h"
#include "cli/drive_usage_run.h"
#include "cli/drive_view.h"
#include "cli/drives_options.h"
#include "cli/fleet_run.h"
#include "cli/linux_drive_origins.h"
#include "cli/monitoring_forms.h"
#include "cli/terminal_text.h"
#include "cli/window_settings.h"
#include "linux/helper_history_keeper.h"
#include "linux/history_folder.h"
#include "linux/linux_drive_system.h"
#include "linux/path_lookup.h"
#include "linux/probe_helper_path.h"
#include "linux/program_files_linux.h"

namespace {

constexpr int kUsageStatus = 1;
constexpr int kTableStatus = 2;
constexpr int kOutputStatus = 3;
constexpr int kNoMeasuringStatus = 4;
constexpr const char* kLiveTable = "/proc/self/mountinfo";

void SayError(std::string_view message) {
  std::string line = "quarvelin-drives: ";
  line.append(message).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// False when the text could not be written whole.
bool Print(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

// A fault before the drives could be printed: one line on standard error and its status, or
// for --check the UNKNOWN status line.
int Fail(const quarvelin::DrivesOptions& options, std::string_view message, int status) {
  if (options.form != quarvelin::OutputForm::kCheck) {
    SayError(message);
    return status;
  }
  const quarvelin::CheckReport report = quarvelin::UnknownCheck(message);
  Print(report.text);
  return static_cast<int>(report.status);
}

// Colour only on a terminal that can show it, and not when the user said no (a non-empty NO_COLOR).
bool ColourWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) == 1 && (noColour == nullptr || *noColour == '\0') &&
         (term == nullptr || std::string_view(term) != "dumb");
}

// The terminal's width in columns; 0 when standard output is no terminal.
std::size_t TerminalWidth() {
  winsize size{};
  if (isatty(STDOUT_FILENO) != 1 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

std::string WorkingFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

struct Printed {
  std::string text;
  int status = EXIT_SUCCESS;
};

// The columns of df -P (with -T and -i as df has them).
std::vector<std::string_view> PosixColumns(const quarvelin::DrivesOptions& options) {
  std::vector<std::string_view> columns{"source"};
  if (options.printType) columns.emplace_back("fstype");
  for (std::string_view name : options.inodes ? std::array<std::string_view, 4>{"itotal", "iused", "iavail", "ipcent"}
                                              : std::array<std::string_view, 4>{"size", "used", "avail", "pcent"})
    columns.push_back(name);
  columns.emplace_back("target");
  return columns;
}

quarvelin::TableStyle TableStyleOf(const quarvelin::DrivesOptions& options,
                                   const std::vector<quarvelin::CheckLevels>& levels) {
  quarvelin::TableStyle style;
  style.colour = ColourWanted();
  style.warningLevel = options.warningLevel;
  for (const quarvelin::CheckLevels& level : levels) style.rowWarningLevels.push_back(level.warning);
  style.units = options.units;
  style.blockSize = options.blockSize;
  style.columns = options.columns;
  style.totalLine = options.total;
  if (options.posix) {
    // One line per drive, nothing shortened, in 1024-byte blocks unless other units are asked for.
    if (options.units == quarvelin::SizeUnits::kWindow) style.units = quarvelin::SizeUnits::kBlocks;
    style.columns = PosixColumns(options);
    style.posixHeadings = true;
    return style;
  }
  if (options.inodes) {
    const auto inodeColumns = quarvelin::InodeTableColumns();
    style.columns.assign(inodeColumns.begin(), inodeColumns.end());
  }
  style.width = TerminalWidth();
  return style;
}

Printed Output(const quarvelin::DriveSurvey& survey, const quarvelin::DrivesOptions& options,
               const quarvelin::DriveSettings& settings, const std::vector<quarvelin::PathProblem>& pathProblems) {
  // Without -w and -c, each drive's own level (or the window's common one) counts.
  std::vector<quarvelin::CheckLevels> levels =
      options.levelsGiven
          ? std::vector<quarvelin::CheckLevels>(survey.rows.size(), {options.warningLevel, options.criticalLevel})
          : quarvelin::DriveCheckLevels(survey, settings);
  // -W and -K give the files' levels as free shares, the same for every drive.
  for (quarvelin::CheckLevels& level : levels) {
    if (options.filesWarningFree) level.filesWarning = 100 - *options.filesWarningFree;
    if (options.filesCriticalFree) level.filesCritical = 100 - *options.filesCriticalFree;
  }
  switch (options.form) {
    case quarvelin::OutputForm::kRecords:
      return {quarvelin::FormatRecords(survey)};
    case quarvelin::OutputForm::kJson:
      return {quarvelin::FormatJson(survey, options.columns)};
    case quarvelin::OutputForm::kPrometheus:
      return {quarvelin::FormatPrometheus(survey, std::chrono::system_clock::now())};
    case quarvelin::OutputForm::kCheck: {
      quarvelin::CheckReport report = quarvelin::CheckDrives(survey, levels, pathProblems);
      return {std::move(report.text), static_cast<int>(report.status)};
    }
    case quarvelin::OutputForm::kRecordHistory:
    case quarvelin::OutputForm::kTable:
      break;
  }
  return {quarvelin::FormatTable(survey, TableStyleOf(options, levels))};
}

// One survey, so one wait, for slow mounts too, up to the timeout: a drive that has not answered
// when it ends is unreachable. A call is reported stalled (and noted for other runs) well within
// the timeout, so that a helper left in a dead mount at the end is known to the next run.
quarvelin::ProbeLimits OneSurveyLimits(int timeoutMs) {
  quarvelin::ProbeLimits limits;
  limits.firstPassWait = std::chrono::milliseconds(timeoutMs);
  limits.waitForStalledCalls = true;
  limits.handOnBehindHeldCalls = true;
  limits.stallLimit = std::min(limits.stallLimit, std::chrono::milliseconds(std::max(1, timeoutMs * 4 / 5)));
  limits.unreachableAfter = std::chrono::milliseconds(0);
  return limits;
}

// A look-up of a PATH on the way to a dead mount is as stuck as a probe of it after this long.
constexpr std::chrono::milliseconds kPathStallLimit{1000};

// The selection the options ask for, with the PATHs looked up as df looks them up (links followed,
// the path must exist), in a probe helper.
quarvelin::DriveSelection SelectionOf(const quarvelin::DrivesOptions& options, const quarvelin::DriveSurvey& survey,
                                      const std::vector<quarvelin::MountPlace>& mounts) {
  quarvelin::DriveSelection selection;
  selection.types = options.types;
  selection.excludedTypes = options.excludedTypes;
  selection.paths = options.paths;
  selection.localOnly = options.localOnly;
  if (options.usage && selection.paths.empty()) selection.paths.push_back(".");
  if (selection.paths.empty()) return selection;
  selection.workingFolder = WorkingFolder();
  const std::string helper = quarvelin::ProbeHelperPath();
  quarvelin::PlacePaths(selection, survey, mounts, [&](const std::vector<std::string>& paths) {
    return quarvelin::LookUpPaths(helper, paths, kPathStallLimit);
  });
  return selection;
}

// The PATHs that could not be looked up, with df's reason.
std::vector<quarvelin::PathProblem> PathProblems(const quarvelin::DriveSelection& selection) {
  std::vector<quarvelin::PathProblem> problems;
  for (std::size_t i = 0; i < selection.places.size(); ++i) {
    const quarvelin::PathPlace& place = selection.places[i];
    if (place.Found()) continue;
    problems.push_back({selection.paths[i], place.noAnswer ? "it does not answer" : std::strerror(place.error)});
  }
  return problems;
}

// --record: one sample of every drive in the user's drive history; silent unless it cannot be kept.
int RecordHistory(const quarvelin::DriveSurvey& survey, const std::vector<quarvelin::MountPlace>& mounts) {
  const std::string folder = quarvelin::DefaultHistoryFolder();
  if (quarvelin::OnUnreachableDrive(folder, survey, mounts)) {
    SayError("the drive history is unavailable: the drive holding " + quarvelin::SafeText(folder) + " does not answer");
    return kOutputStatus;
  }
  quarvelin::HelperHistoryKeeper history(quarvelin::HistoryHelperPath(), folder);
  history.RecordAndWait(quarvelin::MeasuredSpaces(survey));
  const std::string notice = history.TakeNotice();
  if (!history.Status().empty()) {
    SayError("the drive history is " + quarvelin::SafeText(history.Status()));
    return kOutputStatus;
  }
  if (!notice.empty()) SayError(notice);
  return EXIT_SUCCESS;
}

// --usage: what fills the one drive the selection left.
int RunUsage(const quarvelin::DriveSurvey& survey, const quarvelin::DrivesOptions& options) {
  if (survey.rows.empty()) return Fail(options, "the path is on no drive", kUsageStatus);
  const quarvelin::SurveyedDrive& row = survey.rows.front();
  if (row.unreachable)
    return Fail(options,
                (row.drive.empty() ? quarvelin::SafeText(row.mountPoint)
                                   : row.drive + " (" + quarvelin::SafeText(row.mountPoint) + ")") +
                    " cannot be reached",
                quarvelin::kUsageCutShortStatus);
  const quarvelin::UsageDrive drive{
      row.drive, row.mountPoint,
      row.bytes ? static_cast<std::uint64_t>(std::max<std::int64_t>(row.bytes->Used(), 0)) : 0};
  quarvelin::UsageRunStyle style;
  style.json = options.form == quarvelin::OutputForm::kJson;
  style.depth = options.depth;
  style.table.units = options.units;
  style.table.width = TerminalWidth();
  style.showProgress = !style.json && isatty(STDERR_FILENO) == 1;
  return quarvelin::RunDriveUsage(drive, style);
}

// --records has letters only: the drives after Z: it leaves out are never left out without a word.
void TellDrivesWithoutLetter(const quarvelin::DriveSurvey& survey) {
  const auto count = static_cast<std::size_t>(std::count_if(
      survey.rows.begin(), survey.rows.end(), [](const quarvelin::SurveyedDrive& row) { return row.letter == '\0'; }));
  if (count == 0) return;
  SayError(std::to_string(count) + (count == 1 ? " mount" : " mounts") + " after Z: got no drive letter and " +
           (count == 1 ? "is" : "are") + " not listed");
}

// More drives after Z: than are listed: never left out without a word, and a check that cannot see
// every drive is not OK: it warns, naming how many it could not see.
void TellDrivesLeftOut(std::size_t count, bool check, Printed& printed) {
  const std::string what = std::to_string(count) + (count == 1 ? " mount" : " mounts") + " after Z: ";
  if (!check) {
    SayError(what + "beyond the first " + std::to_string(quarvelin::LinuxDriveSystem::kMostDrivesAfterZ) + " " +
             (count == 1 ? "is" : "are") + " not listed");
    return;
  }
  constexpr std::string_view kOk = "DRIVES OK - ";
  if (!printed.text.starts_with(kOk)) return;
  printed.text = "DRIVES WARNING - " + what + "not checked, " + printed.text.substr(kOk.size());
  printed.status = static_cast<int>(quarvelin::CheckStatus::kWarning);
}

// --from: other machines' drives, from a Prometheus server; nothing of this machine is surveyed.
int RunFromServer(const quarvelin::DrivesOptions& options) {
  const quarvelin::FleetRunOutcome outcome = quarvelin::RunFleet(options, TableStyleOf(options, {}));
  if (outcome.failed) return Fail(options, outcome.text, outcome.status);
  if (!Print(outcome.text)) {
    SayError(std::string("cannot write the output: ") + std::strerror(errno));
    return options.form == quarvelin::OutputForm::kCheck ? static_cast<int>(quarvelin::CheckStatus::kUnknown)
                                                         : kOutputStatus;
  }
  return outcome.status;
}

int Run(const quarvelin::DrivesOptions& options) {
  if (options.fromUrl) return RunFromServer(options);
  const std::string table = options.tabFile.value_or(kLiveTable);
  quarvelin::LinuxDriveSystem system(table, quarvelin::ProbeHelperPath(), OneSurveyLimits(options.timeoutMs));
  system.AskEveryDriveAhead(options.all);
  system.SurveyAnotherMachinesTable(options.tabFile.has_value());
  quarvelin::DriveSurvey survey = quarvelin::SurveyDrives(system, options.all);
  if (!system.MountTableReadable())
    return Fail(options, "cannot read the mount table '" + table + "': " + system.MountTableProblem(), kTableStatus);
  if (const std::size_t skipped = system.MountTableSkippedLines(); skipped > 0) {
    SayError(std::to_string(skipped) + (skipped == 1 ? " line" : " lines") + " of the mount table '" +
             quarvelin::SafeText(table) + "' skipped: not mount lines (broken, with a NUL byte, or longer than 64 KB)");
  }
  if (const std::string failure = system.MeasuringFailure(); !failure.empty())
    return Fail(options, failure, kNoMeasuringStatus);
  const std::vector<quarvelin::MountPlace> mounts = quarvelin::MountPlacesOf(system);
  quarvelin::LinuxProgramFiles files;
  const quarvelin::DriveSettings settings =
      quarvelin::ReadWindowDriveSettings(quarvelin::WindowSettingsPath(files, files), files, survey, mounts);
  const quarvelin::DriveSelection selection = SelectionOf(options, survey, mounts);
  const std::string unheld = quarvelin::SelectDrives(survey, selection, mounts);
  if (!unheld.empty()) return Fail(options, unheld, kUsageStatus);
  const std::vector<quarvelin::PathProblem> pathProblems = PathProblems(selection);
  const bool check = options.form == quarvelin::OutputForm::kCheck;
  // As df: -t, -x or -l that leave nothing are a fault (under --check: UNKNOWN, no drives to check).
  const bool filtered = !options.types.empty() || !options.excludedTypes.empty() || options.localOnly;
  if (!check && filtered && survey.rows.empty() && pathProblems.empty())
    return Fail(options, "no file systems processed", kUsageStatus);
  if (!check) {
    // As df: each PATH that cannot be looked up is named, the others printed, and the status is 1.
    for (const quarvelin::PathProblem& problem : pathProblems)
      SayError(quarvelin::SafeText(problem.path) + ": " + problem.reason);
    if (!pathProblems.empty() && pathProblems.size() == selection.paths.size()) return kUsageStatus;
  }
  if (options.usage) return RunUsage(survey, options);
  if (options.form == quarvelin::OutputForm::kRecordHistory) return RecordHistory(survey, mounts);
  // A drive hidden in the window stays out, unless all drives are asked for or a PATH names it.
  if (!options.all && options.paths.empty()) quarvelin::LeaveOutHiddenDrives(survey, settings.drives);
  if (quarvelin::PrintsForecasts(options.form == quarvelin::OutputForm::kJson, options.columns)) {
    const std::string folder = quarvelin::DefaultHistoryFolder();
    if (quarvelin::OnUnreachableDrive(folder, survey, mounts)) {
      quarvelin::NoteHistoryUnavailable("the drive holding it does not answer");
    } else {
      quarvelin::HelperHistoryKeeper history(quarvelin::HistoryHelperPath(), folder);
      const auto forecasts = history.ForecastsAndWait(quarvelin::MeasuredSpaces(survey));
      quarvelin::KeepForecasts(survey, forecasts, history.Status());
    }
  }
  Printed printed = Output(survey, options, settings, pathProblems);
  if (!check && !pathProblems.empty()) printed.status = kUsageStatus;
  if (options.form == quarvelin::OutputForm::kRecords) TellDrivesWithoutLetter(survey);
  if (const std::size_t leftOut = system.DrivesAfterZLeftOut(); leftOut > 0 && options.paths.empty())
    TellDrivesLeftOut(leftOut, check, printed);
  if (!Print(printed.text)) {
    SayError(std::string("cannot write the output: ") + std::strerror(errno));
    return options.form == quarvelin::OutputForm::kCheck ? static_cast<int>(quarvelin::CheckStatus::kUnknown)
                                                         : kOutputStatus;
  }
  return printed.status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  quarvelin::ParsedDrivesOptions parsed = quarvelin::ParseDrivesOptions(arguments);
  if (!parsed.error.empty()) {
    if (quarvelin::AsksForCheck(arguments)) parsed.options.form = quarvelin::OutputForm::kCheck;
    return Fail(parsed.options, parsed.error + " (see quarvelin-drives --help)", kUsageStatus);
  }
  if (parsed.options.help) return Print(quarvelin::DrivesHelpText()) ? EXIT_SUCCESS : kOutputStatus;
  if (parsed.options.version) return Print(quarvelin::VersionText("quarvelin-drives")) ? EXIT_SUCCESS : kOutputStatus;
  return Run(parsed.options);
}
