#pragma once

#include <optional>
#include <vector>

#include "cli/drive_selection.h"
#include "cli/drive_survey.h"
#include "linux/linux_drive_system.h"

// What the Linux drive system knows beyond the drive records, for the terminal view.
namespace quarvelin {

class LinuxDriveOrigins : public DriveOrigins {
 public:
  explicit LinuxDriveOrigins(LinuxDriveSystem& system) : system_(system) {}

  std::optional<DriveOrigin> OriginOf(char letter) override {
    const MountEntry* mount = system_.MountOf(letter);
    if (!mount) return std::nullopt;
    DriveOrigin origin{mount->source, mount->fileSystem, mount->devno, std::nullopt};
    if (const MountProbeResult* figures = system_.MeasuredFiguresOf(letter)) {
      origin.allFreeBytes = figures->allFreeBytes;
      // A file system that keeps no inode count (vfat, btrfs) reports none.
      if (figures->files > 0) origin.inodes = DriveInodes{figures->files, figures->filesFree};
      origin.readOnly = figures->readOnly;
    }
    return origin;
  }

 private:
  LinuxDriveSystem& system_;
};

inline std::vector<MountPlace> MountPlacesOf(const LinuxDriveSystem& system) {
  std::vector<MountPlace> places;
  places.reserve(system.Mounts().size());
  for (const MountEntry& mount : system.Mounts()) places.push_back({mount.target, mount.devno});
  return places;
}

}  // namespace quarvelin
