/*
 * Decides which rows of a survey stay, by file system type and by the paths they hold. PlacePaths
 * comes first when paths are to be looked up: it fills selection.places with one entry per path,
 * at the same index. SelectDrives then reads those places, or takes the paths lexically when there
 * are none, and erases the rows not wanted. Both turn a path into a row through DriveHolding,
 * which finds the mount by its target and then the row by mount point or device.
 */
#include "cli/drive_selection.h"

#include <algorithm>
#include <filesystem>

#include "cli/terminal_text.h"

namespace quarvelin {
namespace {

// The character after the target must be a slash, so "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab".
// Root is answered first because that test would fail for it: in "/home" the character after "/"
// is "h".
bool Holds(std::string_view target, std::string_view path) {
  if (target == "/") return true;
  return path.starts_with(target) && (path.size() == target.size() || path[target.size()] == '/');
}

bool Contains(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The exclusion is checked last, so a type named in both lists is left out.
bool TypeWanted(const SurveyedDrive& drive, const DriveSelection& selection) {
  if (selection.localOnly && drive.kind == kDriveRemote) return false;
  if (!selection.types.empty() && !Contains(selection.types, drive.fileSystem)) return false;
  return !Contains(selection.excludedTypes, drive.fileSystem);
}

// The row of the drive holding the path: the drive of its mount, or the drive on the same device
// (a bind or subvolume mount of a listed drive). -1 when none is listed.
// A path's device, when known, wins over a mount at a folder above it that has another device.
int DriveHolding(const std::string& path, dev_t pathDevice, const DriveSurvey& survey,
                 const std::vector<MountPlace>& mounts) {
  const int mount = HoldingMount(path, mounts);
  if (mount < 0) return -1;
  const MountPlace& place = mounts[static_cast<std::size_t>(mount)];
  const dev_t device = pathDevice != 0 ? pathDevice : place.device;
  const auto& rows = survey.rows;
  auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.mountPoint == place.target; });
  // Zero means unknown, so a mismatch counts only when both devices are known.
  const bool otherDevice = found != rows.end() && device != 0 && found->device != 0 && found->device != device;
  if ((found == rows.end() || otherDevice) && device != 0) {
    const auto same = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.device == device; });
    // A row matched by mount point gives way only to a row that does have the device. With a path
    // on device 7 below the row "/data" of device 5, a row of device 7 is taken if listed;
    // otherwise "/data" stays.
    if (same != rows.end() || found == rows.end()) found = same;
  }
  return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

PathPlace PlaceOf(const PathLookup& lookup, std::string normal) {
  switch (lookup.state) {
    case PathLookup::State::kFound:
      return {lookup.resolvedPath, lookup.device, 0, false};
    case PathLookup::State::kFailed:
      return {std::move(normal), 0, lookup.error, false};
    case PathLookup::State::kNoAnswer:
      return {std::move(normal), 0, 0, true};
    case PathLookup::State::kNotAsked:
      break;
  }
  return {std::move(normal), 0, 0, false};
}

}  // namespace

std::string NormalPath(std::string_view path, std::string_view workingFolder) {
  std::filesystem::path full(path);
  if (full.is_relative()) full = std::filesystem::path(workingFolder) / full;
  // Normalising keeps a final slash, which the loop strips, stopping at one character so that "/"
  // survives. An empty path comes out as the working folder.
  std::string normal = full.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

int HoldingMount(std::string_view normalPath, const std::vector<MountPlace>& mounts) {
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const std::string& target = mounts[i].target;
    // Two targets of equal length that both hold the path are the same folder, and the later mount
    // covers the earlier one, so only a strictly shorter target is passed over.
    if (!Holds(target, normalPath) || (best >= 0 && target.size() < bestLength)) continue;
    best = static_cast<int>(i);
    bestLength = target.size();
  }
  return best;
}

void PlacePaths(DriveSelection& selection, const DriveSurvey& survey, const std::vector<MountPlace>& mounts,
                const PathLooker& lookUp) {
  std::vector<std::string> normals;
  std::vector<std::string> asked;
  std::vector<std::size_t> askedIndex;
  for (std::size_t i = 0; i < selection.paths.size(); ++i) {
    normals.push_back(NormalPath(selection.paths[i], selection.workingFolder));
    const int row = DriveHolding(normals.back(), 0, survey, mounts);
    if (row >= 0 && survey.rows[static_cast<std::size_t>(row)].unreachable) continue;
    // The path goes out as written, since "link/.." followed through a symbolic link can be
    // another folder than its lexical form.
    asked.push_back(selection.paths[i]);
    // Leads answer k back to its path: with path 1 of three skipped, askedIndex is {0, 2} and
    // answers[1] fills places[2].
    askedIndex.push_back(i);
  }
  std::vector<PathLookup> answers = asked.empty() ? std::vector<PathLookup>{} : lookUp(asked);
  // Makes the loop below able to index an answer for each path asked, even if fewer came back.
  answers.resize(asked.size());
  selection.places.clear();
  // Every path starts as its lexical place with no error, which counts as found; the skipped ones
  // stay that way.
  for (std::string& normal : normals) selection.places.push_back({std::move(normal)});
  for (std::size_t k = 0; k < asked.size(); ++k) {
    PathPlace& place = selection.places[askedIndex[k]];
    place = PlaceOf(answers[k], std::move(place.place));
  }
}

std::string SelectDrives(DriveSurvey& survey, const DriveSelection& selection, const std::vector<MountPlace>& mounts) {
  std::vector<bool> keep(survey.rows.size(), selection.paths.empty());
  for (std::size_t i = 0; i < selection.paths.size(); ++i) {
    const std::string& path = selection.paths[i];
    const bool placed = i < selection.places.size();
    if (placed && !selection.places[i].Found()) continue;
    const int row = placed ? DriveHolding(selection.places[i].place, selection.places[i].device, survey, mounts)
                           : DriveHolding(NormalPath(path, selection.workingFolder), 0, survey, mounts);
    if (row < 0) return std::string("'").append(SafeText(path)).append("' is on no drive of the list");
    keep[static_cast<std::size_t>(row)] = true;
  }
  // Compacted in place: the rows kept move up over those left out, in their order.
  std::vector<SurveyedDrive>& rows = survey.rows;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A row named by a path must still pass the type filters, so a path can end up selecting
    // nothing without an error.
    if (!keep[i] || !TypeWanted(rows[i], selection)) continue;
    if (kept != i) rows[kept] = std::move(rows[i]);
    ++kept;
  }
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
  // Has to follow the erase, because the totals are summed over whatever rows the survey holds.
  SumFixedTotals(survey);
  return {};
}

}  // namespace quarvelin
