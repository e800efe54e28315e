/*
 * Turns a survey into samples for the drive history and keeps the forecasts that come back, in one
 * state shared by the whole process. KeepForecasts must run before the columns are printed,
 * because ForecastOf only looks up what was stored and otherwise returns a default forecast.
 */
#include "cli/drive_forecasts.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "drives/drive_history_key.h"

namespace quarvelin {
namespace {

// One run of the terminal view prints one survey: its forecasts by mount point.
struct ReadForecastsOfRun {
  std::map<std::string, FillForecast, std::less<>> byMountPoint;
  std::string status;
};

ReadForecastsOfRun& Run() {
  static ReadForecastsOfRun run;
  return run;
}

}  // namespace

std::string HistoryKeyOf(const SurveyedDrive& drive) { return DriveHistoryKey(drive); }

std::vector<DriveSpace> MeasuredSpaces(const DriveSurvey& survey) {
  std::vector<DriveSpace> drives;
  for (const SurveyedDrive& drive : survey.rows) {
    if (!drive.Measurable()) continue;
    DriveSpace& space = drives.emplace_back();
    space.key = HistoryKeyOf(drive);
    // Negative figures become 0; cast directly, -1 would turn into an enormous unsigned size.
    space.total = static_cast<std::uint64_t>(std::max<std::int64_t>(0, drive.bytes->total));
    space.available = static_cast<std::uint64_t>(std::max<std::int64_t>(0, drive.bytes->available));
    if (drive.inodes && drive.inodes->total > 0) {
      space.files = static_cast<std::uint64_t>(drive.inodes->total);
      space.filesFree = static_cast<std::uint64_t>(std::max<std::int64_t>(0, drive.inodes->free));
    }
  }
  return drives;
}

void KeepForecasts(const DriveSurvey& survey, const std::vector<FillForecast>& forecasts, std::string status) {
  ReadForecastsOfRun& run = Run();
  // Forecasts are matched by position, so this loop must skip the same drives as MeasuredSpaces:
  // with the second of three drives unmeasurable, forecasts[1] belongs to the third.
  std::size_t next = 0;
  for (const SurveyedDrive& drive : survey.rows) {
    if (!drive.Measurable()) continue;
    if (next == forecasts.size()) break;
    run.byMountPoint[drive.mountPoint] = forecasts[next++];
  }
  run.status = std::move(status);
}

FillForecast ForecastOf(const SurveyedDrive& drive) {
  const auto& known = Run().byMountPoint;
  const auto found = known.find(drive.mountPoint);
  return found == known.end() || !drive.Measurable() ? FillForecast{} : found->second;
}

const std::string& HistoryStatus() { return Run().status; }

void NoteHistoryUnavailable(std::string reason) { Run().status = "unavailable: " + std::move(reason); }

bool PrintsForecasts(bool json, const std::vector<std::string_view>& columns) {
  // JSON without chosen columns counts as printing forecasts.
  if (json && columns.empty()) return true;
  return std::find(columns.begin(), columns.end(), "fullin") != columns.end();
}

}  // namespace quarvelin
