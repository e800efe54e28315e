#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/drive_survey.h"
#include "linux/path_lookup.h"

// Which drives the command line asks for: by file system type, and by the paths they hold.
namespace quarvelin {

// A mount of the table: where it is mounted and its device number (0 where unknown).
struct MountPlace {
  std::string target;
  dev_t device = 0;
};

// The path made absolute from workingFolder and lexically normal ("/a/./b/../c/" -> "/a/c"),
// without asking the file system: symbolic links are not followed, so no mount is touched.
std::string NormalPath(std::string_view path, std::string_view workingFolder);

// The mount holding a normal path: the one with the longest target that is the path or a folder
// above it, the later one in the table on a tie. -1 when there is none.
int HoldingMount(std::string_view normalPath, const std::vector<MountPlace>& mounts);

// Where a PATH argument was found.
struct PathPlace {
  std::string place;      // absolute: links followed where it was looked up, else lexically normal
  dev_t device = 0;       // 0 where unknown
  int error = 0;          // errno of a path that cannot be looked up (ENOENT: it does not exist)
  bool noAnswer = false;  // its look-up did not come back: a dead mount on its way
  bool Found() const { return error == 0 && !noAnswer; }
};

struct DriveSelection {
  std::vector<std::string> types;          // only these file system types, when not empty
  std::vector<std::string> excludedTypes;  // never these
  std::vector<std::string> paths;          // only the drives holding these, when not empty
  std::string workingFolder;
  bool localOnly = false;           // no network drives
  std::vector<PathPlace> places{};  // one per path once looked up; empty: the paths read lexically
};

// Looks paths up on the file system (LookUpPaths in a probe helper, in the program).
using PathLooker = std::function<std::vector<PathLookup>(const std::vector<std::string>& paths)>;

// Fills selection.places. A path whose lexical place is on an unreachable drive is not looked up
// (it would hang): it is taken as written, so it names that drive. Every other path is looked up
// as df does, links followed.
void PlacePaths(DriveSelection& selection, const DriveSurvey& survey, const std::vector<MountPlace>& mounts,
                const PathLooker& lookUp);

// Keeps the rows asked for, in drive order, and sums the fixed totals over them again. Paths that
// were not found select nothing (the caller names them). Returns an error naming the first path
// on no listed drive; the survey is then left as it was.
std::string SelectDrives(DriveSurvey& survey, const DriveSelection& selection, const std::vector<MountPlace>& mounts);

}  // namespace quarvelin
