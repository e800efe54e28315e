#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/drive_survey.h"
#include "cli/monitoring_forms.h"
#include "fleet/fleet.h"

// Other machines' drives (quarvelin-drives --from) in the terminal view's forms.
namespace quarvelin {

// "10:42": when a machine last answered, as the user's clock reads it.
using ClockText = std::function<std::string(std::int64_t secondsSinceEpoch)>;

// The fleet as the table prints it: a row per drive, and one per machine that is not answering
// (not measurable, with its note), by machine then mount point; each row's machine and note.
struct FleetSurvey {
  DriveSurvey survey;
  std::vector<std::string> machines;
  std::vector<std::string> notes;
};

// "not answering since 10:42" ("not answering" when it has not answered for a day or more).
std::string NotAnsweringText(const FleetMachine& machine, const ClockText& clock);

// The drives of the fleet the types pick (-t: only these, -x: not these).
FleetSurvey FleetSurveyOf(const Fleet& fleet, const std::vector<std::string>& types,
                          const std::vector<std::string>& excludedTypes, const ClockText& clock);

// One JSON object: "machines" (name, instance, answering, notAnsweringSince) and "drives", each
// drive with its "machine" first, then the chosen columns' keys or all of them.
std::string FormatFleetJson(const Fleet& fleet, const FleetSurvey& rows, const std::vector<std::string_view>& columns);

// One status over the fleet: a machine not answering or a drive unreachable or at the critical
// level is CRITICAL, a drive at the warning level WARNING; the text names them worst first
// ("DRIVES CRITICAL - db2:/var 97% used, web1 not answering since 10:42").
CheckReport CheckFleet(const Fleet& fleet, const FleetSurvey& rows, CheckLevels levels, const ClockText& clock);

}  // namespace quarvelin
