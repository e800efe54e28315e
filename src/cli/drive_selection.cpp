#include "cli/drive_selection.h"

#include <algorithm>
#include <filesystem>

namespace quarvelin {
namespace {

bool Holds(std::string_view target, std::string_view path) {
  if (target == "/") return true;
  return path.starts_with(target) && (path.size() == target.size() || path[target.size()] == '/');
}

bool Contains(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool TypeWanted(const SurveyedDrive& drive, const DriveSelection& selection) {
  if (!selection.types.empty() && !Contains(selection.types, drive.fileSystem)) return false;
  return !Contains(selection.excludedTypes, drive.fileSystem);
}

// The row of the drive holding the path: the drive of its mount, or the drive on the same device
// (a bind or subvolume mount of a listed drive). -1 when none is listed.
int DriveHolding(const std::string& path, const DriveSurvey& survey, const std::vector<MountPlace>& mounts) {
  const int mount = HoldingMount(path, mounts);
  if (mount < 0) return -1;
  const MountPlace& place = mounts[static_cast<std::size_t>(mount)];
  const auto& rows = survey.rows;
  auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.mountPoint == place.target; });
  if (found == rows.end() && place.device != 0)
    found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.device == place.device; });
  return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

}  // namespace

std::string NormalPath(std::string_view path, std::string_view workingFolder) {
  std::filesystem::path full(path);
  if (full.is_relative()) full = std::filesystem::path(workingFolder) / full;
  std::string normal = full.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

int HoldingMount(std::string_view normalPath, const std::vector<MountPlace>& mounts) {
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const std::string& target = mounts[i].target;
    if (!Holds(target, normalPath) || (best >= 0 && target.size() < bestLength)) continue;
    best = static_cast<int>(i);
    bestLength = target.size();
  }
  return best;
}

std::string SelectDrives(DriveSurvey& survey, const DriveSelection& selection, const std::vector<MountPlace>& mounts) {
  std::vector<bool> keep(survey.rows.size(), selection.paths.empty());
  for (const std::string& path : selection.paths) {
    const int row = DriveHolding(NormalPath(path, selection.workingFolder), survey, mounts);
    if (row < 0) return "'" + path + "' is on no drive of the list";
    keep[static_cast<std::size_t>(row)] = true;
  }
  std::vector<SurveyedDrive> kept;
  for (std::size_t i = 0; i < survey.rows.size(); ++i)
    if (keep[i] && TypeWanted(survey.rows[i], selection)) kept.push_back(std::move(survey.rows[i]));
  survey.rows = std::move(kept);
  SumFixedTotals(survey);
  return {};
}

}  // namespace quarvelin
