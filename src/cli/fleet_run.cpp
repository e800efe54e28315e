/*
 * Carries out --from: asks the Prometheus server for the figures, reads the reply into a fleet,
 * makes rows of it and returns them as JSON, a check or a table, with an exit status. RunFleet
 * takes these steps in order and stops with a message and kServerStatus when the request or the
 * reading fails. The helpers supply the clock text, the settings, the check levels and the table
 * style.
 */
#include "cli/fleet_run.h"

#include <ctime>

#include "cli/curl_prometheus_server.h"
#include "cli/fleet_forms.h"
#include "cli/terminal_text.h"
#include "cli/window_settings.h"
#include "fleet/fleet_queries.h"
#include "linux/linux_mount_rules.h"
#include "linux/program_files_linux.h"
#include "settings/fleet_settings.h"

namespace quarvelin {
namespace {

// Under --check, monitoring systems read this status as UNKNOWN, so a server that fails is not
// taken for a full drive.
constexpr int kServerStatus = 3;

// "10:42" today, else "2026-12-17 10:42", by the local clock.
std::string LocalClockText(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  const std::time_t now = std::time(nullptr);
  std::tm then{};
  std::tm today{};
  if (localtime_r(&time, &then) == nullptr || localtime_r(&now, &today) == nullptr) return "?";
  // The day of the year recurs, so the year must match too.
  const bool sameDay = then.tm_year == today.tm_year && then.tm_yday == today.tm_yday;
  char text[32];
  const std::size_t written = std::strftime(text, sizeof text, sameDay ? "%H:%M" : "%Y-%m-%d %H:%M", &then);
  return std::string(text, written);
}

FleetSettings ReadFleetSettings() {
  LinuxProgramFiles files;
  const SettingsStorage::Loaded loaded = files.Load(WindowSettingsPath(files, files));
  // Settings that did not load give the defaults, and the run goes on.
  return loaded.outcome == SettingsStorage::LoadOutcome::Loaded ? FleetSettingsIn(loaded.content) : FleetSettings{};
}

// With -w 80 alone the levels are 80 and the default critical 95; with neither option the critical
// level is derived from the warning level.
CheckLevels LevelsOf(const DrivesOptions& options) {
  return options.levelsGiven ? CheckLevels{options.warningLevel, options.criticalLevel}
                             : CheckLevelsFor(options.warningLevel);
}

// The fleet's table: the machine first, then the local table's columns that other machines have.
void FitStyle(const DrivesOptions& options, const FleetSurvey& rows, TableStyle& style) {
  if (!options.outputGiven && !options.posix) {
    style.columns = options.inodes
                        ? std::vector<std::string_view>{"target", "fstype", "itotal", "iused", "iavail", "ipcent"}
                        : std::vector<std::string_view>{"target", "fstype", "size", "avail", "share"};
  }
  style.totalLine = options.total;
  // Both lists go by row index, so the style must be used with the survey of these same rows.
  style.machines = rows.machines;
  style.notes = rows.notes;
  style.rowWarningLevels.clear();
  style.warningLevel = LevelsOf(options).warning;
}

}  // namespace

FleetRunOutcome RunFleet(const DrivesOptions& options, TableStyle style) {
  const std::string server = "the Prometheus server at " + SafeText(*options.fromUrl);
  PrometheusAsk ask;
  ask.serverUrl = *options.fromUrl;
  ask.tokenFile = ReadFleetSettings().tokenFile;
  ask.queries = FleetQueries(options.matchers);
  ask.timeout = std::chrono::milliseconds(options.timeoutMs);
  PrometheusReply reply;
  CurlPrometheusServer curl;
  // The reply is read right after this call, so Ask has to run the callback before it returns.
  curl.Ask(ask, [&](PrometheusReply answered) { reply = std::move(answered); });
  if (!reply.failure.empty()) return {server + " cannot be asked: " + SafeText(reply.failure), kServerStatus, true};
  const LinuxMountRules rules;
  FleetReading reading = ReadFleet(
      reply.bodies, [&](std::string_view mountPoint, std::string_view type) { return rules.Listed(mountPoint, type); });
  // Frees the reply's text before the rows are built; nothing in reading may point into it.
  reply.bodies.clear();
  reply.bodies.shrink_to_fit();
  if (!reading.error.empty()) return {server + " gave no drives: " + SafeText(reading.error), kServerStatus, true};
  const FleetSurvey rows = FleetSurveyOf(reading.fleet, options.types, options.excludedTypes, LocalClockText);
  switch (options.form) {
    case OutputForm::kJson:
      return {FormatFleetJson(reading.fleet, rows, options.columns), 0, false};
    case OutputForm::kCheck: {
      CheckReport report = CheckFleet(reading.fleet, rows, LevelsOf(options), LocalClockText);
      return {std::move(report.text), static_cast<int>(report.status), false};
    }
    default:
      break;
  }
  FitStyle(options, rows, style);
  return {FormatTable(rows.survey, style), 0, false};
}

}  // namespace quarvelin
