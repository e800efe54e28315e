#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/drive_survey.h"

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

struct DriveSelection {
  std::vector<std::string> types;          // only these file system types, when not empty
  std::vector<std::string> excludedTypes;  // never these
  std::vector<std::string> paths;          // only the drives holding these, when not empty
  std::string workingFolder;
};

// Keeps the rows asked for, in drive order, and sums the fixed totals over them again. Returns
// an error naming the first path on no listed drive; the survey is then left as it was.
std::string SelectDrives(DriveSurvey& survey, const DriveSelection& selection, const std::vector<MountPlace>& mounts);

}  // namespace quarvelin
