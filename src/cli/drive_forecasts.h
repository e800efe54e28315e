#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/drive_survey.h"
#include "drives/fill_forecast.h"
#include "platform/drive_history.h"

// The terminal view's use of the drive history: one sample of every drive (--record), and the
// forecasts that --json and --output=fullin print.
namespace quarvelin {

// The drive's key in the history.
std::string HistoryKeyOf(const SurveyedDrive& drive);

// The space of every measured drive of the survey, in the survey's order: what --record stores and
// what the forecasts are asked for.
std::vector<DriveSpace> MeasuredSpaces(const DriveSurvey& survey);

// Keeps the forecasts of the measured drives of the survey, one per drive in MeasuredSpaces' order
// (too few: the rest have too little history), for the columns below to print; the history's
// status (empty, or "unavailable: <reason>") is kept for --json.
void KeepForecasts(const DriveSurvey& survey, const std::vector<FillForecast>& forecasts, std::string status);
// The forecast kept for the drive; too little history where none was kept.
FillForecast ForecastOf(const SurveyedDrive& drive);
const std::string& HistoryStatus();
// No forecasts this run: the history cannot be read, for this reason.
void NoteHistoryUnavailable(std::string reason);

// Whether the chosen output prints a forecast, so that the history must be read.
bool PrintsForecasts(bool json, const std::vector<std::string_view>& columns);

}  // namespace quarvelin
