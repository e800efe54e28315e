#pragma once

#include <string>
#include <string_view>

#include "cli/drive_survey.h"
#include "drives/fill_forecast.h"
#include "platform/drive_history.h"

// The terminal view's use of the drive history: one sample of every drive (--record), and the
// forecasts that --json and --output=fullin print.
namespace quarvelin {

// The drive's key in the history.
std::string HistoryKeyOf(const SurveyedDrive& drive);

// Stores one sample of every measured drive of the survey.
void RecordSurvey(const DriveSurvey& survey, DriveHistory& history);

// Reads the forecast of every measured drive of the survey, for the columns below to print; the
// history's status (empty, or "unavailable: <reason>") is kept for --json.
void ReadForecasts(const DriveSurvey& survey, DriveHistory& history);
// The forecast read for the drive; too little history where none was read.
FillForecast ForecastOf(const SurveyedDrive& drive);
const std::string& HistoryStatus();
// No forecasts this run: the history cannot be read, for this reason.
void NoteHistoryUnavailable(std::string reason);

// Whether the chosen output prints a forecast, so that the history must be read.
bool PrintsForecasts(bool json, const std::vector<std::string_view>& columns);

}  // namespace quarvelin
