/*
 * Turns the drives of other machines into rows for the table, JSON text and a monitoring check.
 * FleetSurveyOf comes first: it filters the drives by type and lays out rows, machine names and
 * notes as three lists that share one index. FormatFleetJson and CheckFleet then take that result
 * along with the fleet it was built from, skip the rows that carry a note, and read the machines
 * that are not answering from the fleet itself.
 */
#include "cli/fleet_forms.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/drive_columns.h"
#include "cli/drive_forecasts.h"
#include "cli/terminal_text.h"

namespace quarvelin {
namespace {

using Json = nlohmann::ordered_json;

bool TypePicked(const std::string& type, const std::vector<std::string>& types,
                const std::vector<std::string>& excluded) {
  if (!types.empty() && std::find(types.begin(), types.end(), type) == types.end()) return false;
  return std::find(excluded.begin(), excluded.end(), type) == excluded.end();
}

std::int64_t Kb(std::int64_t bytes) { return bytes / 1024; }

// A drive that is not Measurable returns early with its names and flags but no byte, kilobyte or
// inode figures, so bytes must not be read before that test.
SurveyedDrive RowOf(const FleetMachine& machine, const FleetDrive& fleetDrive) {
  SurveyedDrive drive;
  drive.identity = machine.instance;  // with the mount point, which the forecasts are kept by
  drive.kind = kDriveFixed;
  drive.typeNumber = kDriveFixed;
  drive.unreachable = fleetDrive.unreachable;
  drive.mountPoint = fleetDrive.mountPoint;
  drive.source = fleetDrive.device;
  drive.fileSystem = fleetDrive.fileSystem;
  drive.readOnly = fleetDrive.readOnly;
  if (!fleetDrive.Measurable()) return drive;
  // Free space is held between available and size, so size minus free cannot be negative: size
  // 100, available 90 and free 120 give free 100. std::clamp itself needs available to be no more
  // than size.
  drive.bytes = DriveBytes{fleetDrive.size, std::clamp(fleetDrive.free, fleetDrive.available, fleetDrive.size),
                           fleetDrive.available};
  drive.totalKb = Kb(fleetDrive.size);
  drive.freeKb = Kb(fleetDrive.available);
  if (fleetDrive.files && fleetDrive.filesFree) drive.inodes = DriveInodes{*fleetDrive.files, *fleetDrive.filesFree};
  return drive;
}

// The machine and mount point as a check names a drive: "db2:/var".
std::string PlaceOf(const std::string& machine, const SurveyedDrive& drive) {
  return SafeText(machine, TextUse::kMonitoring) + ":" + SafeText(drive.mountPoint, TextUse::kMonitoring);
}

// A perfdata label in single quotes, a quote doubled; "=" cannot stand in it.
std::string PerfLabel(const std::string& place) {
  // The place db2:/a=b'c comes out as 'db2:/a_b''c', outer quotes included.
  std::string label = "'";
  for (const char c : place) {
    if (c == '\'')
      label += "''";
    else
      label += c == '=' ? '_' : c;
  }
  return label + "'";
}

// The byte count at which a level of the total is reached, without leaving the 64-bit range.
std::int64_t LevelBytes(std::int64_t total, int level) { return total / 100 * level + total % 100 * level / 100; }

}  // namespace

std::string NotAnsweringText(const FleetMachine& machine, const ClockText& clock) {
  return machine.silentSince ? "not answering since " + clock(*machine.silentSince) : "not answering";
}

FleetSurvey FleetSurveyOf(const Fleet& fleet, const std::vector<std::string>& types,
                          const std::vector<std::string>& excludedTypes, const ClockText& clock) {
  FleetSurvey rows;
  rows.survey.rows.reserve(fleet.DriveCount() + fleet.machines.size());
  std::vector<FillForecast> forecasts;
  for (const FleetMachine& machine : fleet.machines) {
    if (!machine.answering) {
      // This row has no figures; its note, which is never empty, is what makes the JSON and the
      // check pass over it.
      rows.survey.rows.emplace_back().identity = machine.instance;
      rows.machines.push_back(machine.name);
      rows.notes.push_back(NotAnsweringText(machine, clock));
      continue;
    }
    for (const FleetDrive& drive : machine.drives) {
      if (!TypePicked(drive.fileSystem, types, excludedTypes)) continue;
      rows.survey.rows.push_back(RowOf(machine, drive));
      // Forecasts are gathered for measurable rows only, in row order, so this list can be shorter
      // than the rows and its index is not theirs.
      if (rows.survey.rows.back().Measurable()) forecasts.push_back(drive.forecast);
      rows.machines.push_back(machine.name);
      rows.notes.emplace_back();
    }
  }
  KeepForecasts(rows.survey, forecasts, "");
  return rows;
}

std::string FormatFleetJson(const Fleet& fleet, const FleetSurvey& rows, const std::vector<std::string_view>& columns) {
  Json document;
  document["machines"] = Json::array();
  // Machines are taken from the fleet, so one whose drives were all filtered out is still listed.
  for (const FleetMachine& machine : fleet.machines) {
    Json entry = {{"machine", machine.name}, {"instance", machine.instance}, {"answering", machine.answering}};
    entry["notAnsweringSince"] = machine.silentSince ? Json(*machine.silentSince) : Json(nullptr);
    document["machines"].push_back(std::move(entry));
  }
  document["drives"] = Json::array();
  for (std::size_t i = 0; i < rows.survey.rows.size(); ++i) {
    if (!rows.notes[i].empty()) continue;
    const SurveyedDrive& drive = rows.survey.rows[i];
    Json object = {{"machine", rows.machines[i]}};
    // Walking the column table sets the key order, whatever order the columns were asked for in; a
    // column without a jsonKey is left out even when asked for.
    for (const DriveColumn& column : DriveColumns()) {
      if (column.jsonKey.empty()) continue;
      if (!columns.empty() && std::find(columns.begin(), columns.end(), column.name) == columns.end()) continue;
      object[std::string(column.jsonKey)] = column.json(drive);
    }
    document["drives"].push_back(std::move(object));
  }
  // The replace handler puts U+FFFD for invalid UTF-8, which a mount point may hold; the default
  // handler would throw.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

CheckReport CheckFleet(const Fleet& fleet, const FleetSurvey& rows, CheckLevels levels, const ClockText& clock) {
  struct Problem {
    CheckStatus status;
    int share;  // the fuller first within a status; 101 for what has no share
    std::string text;
  };
  std::vector<Problem> problems;
  std::string perfData;
  std::size_t drives = 0;
  for (std::size_t i = 0; i < rows.survey.rows.size(); ++i) {
    const SurveyedDrive& drive = rows.survey.rows[i];
    if (!rows.notes[i].empty()) continue;
    ++drives;
    const std::string place = PlaceOf(rows.machines[i], drive);
    if (drive.unreachable) {
      problems.push_back({CheckStatus::kCritical, 101, place + " unreachable"});
      continue;
    }
    if (!drive.Measurable()) continue;
    const int share = drive.UsedShare();
    const std::int64_t total = drive.bytes->total;
    // Written for healthy drives too. With a total of 1050 and levels 90 and 95, LevelBytes gives
    // 10*90 + 50*90/100 = 945 and 950 + 47 = 997; dividing first keeps large totals from
    // overflowing.
    perfData += " " + PerfLabel(place) + "=" + std::to_string(drive.bytes->Used()) + "B;" +
                std::to_string(LevelBytes(total, levels.warning)) + ";" +
                std::to_string(LevelBytes(total, levels.critical)) + ";0;" + std::to_string(total);
    if (share >= levels.critical)
      problems.push_back({CheckStatus::kCritical, share, place + " " + std::to_string(share) + "% used"});
    else if (share >= levels.warning)
      problems.push_back({CheckStatus::kWarning, share, place + " " + std::to_string(share) + "% used"});
  }
  // The share of -1 puts these machines after every critical drive, where an unreachable one leads
  // with 101, yet still ahead of the warnings, as status is compared first.
  for (const FleetMachine& machine : fleet.machines)
    if (!machine.answering)
      problems.push_back({CheckStatus::kCritical, -1,
                          SafeText(machine.name, TextUse::kMonitoring) + " " + NotAnsweringText(machine, clock)});
  // Ties keep the order in which they were found, and the worst problem ends up in front, where
  // the report's status is read.
  std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
    return a.status != b.status ? a.status > b.status : a.share > b.share;
  });
  CheckReport report;
  report.status = problems.empty() ? CheckStatus::kOk : problems.front().status;
  // Indexed by the status value, so the order must match CheckStatus.
  constexpr const char* kNames[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
  report.text = std::string("DRIVES ") + kNames[static_cast<int>(report.status)] + " - ";
  if (problems.empty()) {
    report.text += std::to_string(drives) + (drives == 1 ? " drive" : " drives") + " on " +
                   std::to_string(fleet.machines.size()) + (fleet.machines.size() == 1 ? " machine" : " machines");
  }
  for (std::size_t i = 0; i < problems.size(); ++i) report.text += (i > 0 ? ", " : "") + problems[i].text;
  if (!perfData.empty()) report.text += " |" + perfData;
  report.text += '\n';
  return report;
}

}  // namespace quarvelin
