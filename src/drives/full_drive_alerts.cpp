#include "drives/full_drive_alerts.h"

#include <algorithm>

#include "drives/size_texts.h"

namespace quarvelin {
namespace {

// An unreachable drive, or one whose folder is gone, has nothing to fill.
bool CanFillUp(const Drive& drive) { return drive.Measurable() && drive.typeNumber != kDriveNoRootDir; }

// The gauge's value: the share in use, held within 0..100.
int GaugePercent(std::int64_t freeKB, std::int64_t totalKB) { return std::clamp(UsedPercent(freeKB, totalKB), 0, 100); }

// True when a share at or above the level is to be told now. A moved level re-arms every share
// below it; otherwise a share must fall more than a point below the level.
bool Crossed(bool& ready, int used, int warningLevel, bool levelMoved) {
  const int readyBelow = levelMoved ? warningLevel : warningLevel - 1;
  if (used < readyBelow) ready = true;
  if (!ready || used < warningLevel) return false;
  ready = false;
  return true;
}

}  // namespace

std::string FullDriveSummary(std::string_view drive, std::string_view label, int usedPercent) {
  std::string summary(drive);
  if (!label.empty()) summary.append(" (").append(label).append(")");
  summary.append(" is ").append(std::to_string(usedPercent)).append(" % full");
  return summary;
}

std::string FullDriveBody(std::int64_t freeKB) { return KbText(freeKB) + " free"; }

std::string FullFilesSummary(std::string_view driveName, int usedPercent) {
  return std::string(driveName) + " has used " + std::to_string(usedPercent) + " % of its files";
}

std::string FullFilesBody(std::int64_t freeFiles) {
  return GroupThousands(std::to_string(freeFiles)) + (freeFiles == 1 ? " file" : " files") + " free";
}

int FilesUsedPercent(const std::optional<DriveInodes>& inodes) {
  if (!inodes || inodes->total <= 0) return -1;
  return GaugePercent(inodes->free, inodes->total);
}

const std::vector<DesktopNotification>& FullDriveAlerts::Pass(const std::vector<Drive>& drives, int warningLevel,
                                                              std::span<const int> levels) {
  notices_.clear();
  if (!LevelSettled(warningLevel)) return notices_;
  for (DriveState& state : drives_) state.seen = false;
  for (std::size_t n = 0; n < drives.size(); ++n) Judge(drives[n], n < levels.size() ? levels[n] : warningLevel);
  std::erase_if(drives_, [](const DriveState& state) { return !state.seen; });
  return notices_;
}

// The first pass judges at once; after that a level counts once a second pass in a row sees it.
bool FullDriveAlerts::LevelSettled(int warningLevel) {
  const bool settled = seenLevel_ < 0 || warningLevel == seenLevel_;
  seenLevel_ = warningLevel;
  return settled;
}

FullDriveAlerts::DriveState& FullDriveAlerts::StateOf(const Drive& drive) {
  for (DriveState& state : drives_)
    if (state.identity == drive.identity) return state;
  DriveState& state = drives_.emplace_back();
  state.identity = drive.identity;
  return state;
}

void FullDriveAlerts::Judge(const Drive& drive, int warningLevel) {
  DriveState& state = StateOf(drive);
  state.seen = true;
  if (!CanFillUp(drive)) return;
  const bool levelMoved = state.judgedLevel >= 0 && warningLevel != state.judgedLevel;
  state.judgedLevel = warningLevel;

  const bool sameMount = state.known && state.label == drive.volumeName && state.fileSystem == drive.volumeFileSystem &&
                         state.serial == drive.serial;
  if (!sameMount) {
    if (state.known) state.ready = state.filesReady = true;  // another file system in this place
    state.known = true;
    state.label = drive.volumeName;
    state.fileSystem = drive.volumeFileSystem;
    state.serial = drive.serial;
  }
  const int used = GaugePercent(drive.freeKb, drive.totalKb);
  if (Crossed(state.ready, used, warningLevel, levelMoved)) {
    const std::string name = drive.letter != '\0' ? drive.drive : drive.mountPoint;
    DesktopNotification& notice = notices_.emplace_back();
    notice.summary = FullDriveSummary(name, drive.letter != '\0' ? drive.volumeName : drive.label, used);
    notice.body = FullDriveBody(drive.freeKb);
    notice.urgency = used >= kCriticalPercent ? NotificationUrgency::kCritical : NotificationUrgency::kNormal;
    notice.token = drive.identity;
  }
  const int filesUsed = FilesUsedPercent(drive.inodes);
  if (filesUsed >= 0 && Crossed(state.filesReady, filesUsed, warningLevel, levelMoved)) {
    DesktopNotification& notice = notices_.emplace_back();
    notice.summary = FullFilesSummary(drive.Caption(), filesUsed);
    notice.body = FullFilesBody(drive.inodes->free);
    notice.urgency = filesUsed >= kCriticalPercent ? NotificationUrgency::kCritical : NotificationUrgency::kNormal;
    notice.token = drive.identity;
  }
}

}  // namespace quarvelin
