/*
 * Holds the table of drive kinds and finds an entry by using the kind's number as its index.
 */
#include "drives/drive_kinds.h"

#include <array>

namespace quarvelin {
namespace {

constexpr std::array kKinds{
    DriveKindInfo{kDriveUnknown, "Unknown", "", 1},
    DriveKindInfo{kDriveNoRootDir, "No root", "", 1},
    DriveKindInfo{kDriveRemovable, "Removable", " - Removable", 3},
    DriveKindInfo{kDriveFixed, "Fixed", " - Fixed", 1},
    DriveKindInfo{kDriveRemote, "Network", " - Remote / Network", 2},
    DriveKindInfo{kDriveCdRom, "CD-ROM", " - CD-ROM", 0},
    DriveKindInfo{kDriveRamDisk, "RAM Disk", " - RAM Disk", 4},
};

// Entry n must describe kind n, because KindInfo indexes without searching; a row out of order
// stops the build. With seven entries, -1 and 7 both give entry 0.
static_assert([] {
  for (std::size_t n = 0; n < kKinds.size(); ++n)
    if (kKinds[n].kind != static_cast<int>(n)) return false;
  return true;
}());

}  // namespace

const DriveKindInfo& KindInfo(int kind) {
  return kind >= 0 && kind < static_cast<int>(kKinds.size()) ? kKinds[static_cast<std::size_t>(kind)] : kKinds[0];
}

}  // namespace quarvelin
