#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive.h"
#include "platform/desktop_notifier.h"

namespace quarvelin {

// Decides when a listed drive has filled up to the warning level and the user should be told.
//
// A drive's share in use is the one its gauge shows; where its file system keeps a fixed number of
// files (inodes), the share of them in use is judged the same way, on its own. A drive is told about once when its
// share reaches the level, and again only after the share has dropped more than one point below it, so that a drive
// wobbling around the level stays quiet. A new warning level counts from the first pass that sees it a second time, so
// a slider being dragged announces nothing: then drives below the new level are ready to be told again and those at or
// above it are told once. Drives that cannot be reached or measured are skipped and keep what was known of them; a
// drive missing from a pass, or another mount in its place, starts afresh.
class FullDriveAlerts {
 public:
  static constexpr int kCriticalPercent = 98;

  // One refresh pass: the drives the list shows and the warning level. Returns what to tell the
  // user, each message's token its drive's identity, valid until the next pass; nothing is
  // allocated while nothing is to be told. levels, when given, holds each drive's own level (in
  // the order of drives), the common one where it has none.
  const std::vector<DesktopNotification>& Pass(const std::vector<Drive>& drives, int warningLevel,
                                               std::span<const int> levels = {});

 private:
  struct DriveState {
    std::string identity;
    bool seen = false;       // listed in the latest pass
    bool known = false;      // the mount below has been measured at least once
    bool ready = true;       // the next pass at or above the level tells the user
    bool filesReady = true;  // the same for its files (inodes)
    int judgedLevel = -1;    // the level its latest judged pass used
    std::string label;
    std::string fileSystem;
    std::string serial;
  };

  bool LevelSettled(int warningLevel);
  DriveState& StateOf(const Drive& drive);
  void Judge(const Drive& drive, int warningLevel);

  std::vector<DriveState> drives_;
  std::vector<DesktopNotification> notices_;
  int seenLevel_ = -1;  // the level of the latest pass
};

// "C: (SYSTEM) is 91 % full", the drive named as the drive list names it.
std::string FullDriveSummary(std::string_view drive, std::string_view label, int usedPercent);
// "77 959 MB free": the free space as the drive list shows it.
std::string FullDriveBody(std::int64_t freeKB);
// "D: (/srv) has used 95 % of its files", the drive named as the drive list names it.
std::string FullFilesSummary(std::string_view driveName, int usedPercent);
// "1 024 files free".
std::string FullFilesBody(std::int64_t freeFiles);
// The share of a drive's files (inodes) in use, as a gauge rounds it; -1 where none are counted.
int FilesUsedPercent(const std::optional<DriveInodes>& inodes);

}  // namespace quarvelin
