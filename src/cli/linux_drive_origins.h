#pragma once

#include <vector>

#include "cli/drive_selection.h"
#include "linux/linux_drive_system.h"

// Where the Linux drive system found its mounts, for picking the drives that hold paths.
namespace quarvelin {

inline std::vector<MountPlace> MountPlacesOf(const LinuxDriveSystem& system) {
  std::vector<MountPlace> places;
  places.reserve(system.Mounts().size());
  for (const MountEntry& mount : system.Mounts()) places.push_back({mount.target, mount.devno});
  return places;
}

}  // namespace quarvelin
