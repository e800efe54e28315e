#include "drives/full_drive_alerts.h"

#include <algorithm>

#include "drives/drive_record.h"
#include "drives/drive_type_code.h"
#include "drives/measurable_sizes.h"
#include "drives/size_texts.h"
#include "platform/drive_system.h"

namespace quarvelin {
namespace {

std::int64_t NumberOf(std::string_view field) { return ReadRecordNumber(field).value_or(0); }

// An unreachable drive, or one whose folder is gone, has nothing to fill.
bool CanFillUp(const DriveTypeReading& type, std::int64_t totalKB, std::int64_t freeKB) {
  return !type.unreachable && type.kind != kDriveNoRootDir && SizesMeasurable(totalKB, freeKB);
}

// The gauge's value: the share in use, held within 0..100.
int GaugePercent(std::int64_t freeKB, std::int64_t totalKB) { return std::clamp(UsedPercent(freeKB, totalKB), 0, 100); }

}  // namespace

std::string FullDriveSummary(std::string_view drive, std::string_view label, int usedPercent) {
  std::string summary(drive);
  if (!label.empty()) summary.append(" (").append(label).append(")");
  summary.append(" is ").append(std::to_string(usedPercent)).append(" % full");
  return summary;
}

std::string FullDriveBody(std::int64_t freeKB) { return KbText(freeKB) + " free"; }

const std::vector<DesktopNotification>& FullDriveAlerts::Pass(const std::vector<std::string>& records,
                                                              int warningLevel) {
  notices_.clear();
  if (!LevelSettled(warningLevel)) return notices_;
  const bool levelMoved = judgedLevel_ >= 0 && warningLevel != judgedLevel_;
  judgedLevel_ = warningLevel;
  std::array<bool, kDriveLetterCount> seen{};
  for (const std::string& record : records) Judge(record, warningLevel, levelMoved, seen);
  for (std::size_t n = 0; n < drives_.size(); ++n) {
    if (seen[n]) continue;
    drives_[n].known = false;
    drives_[n].ready = true;
  }
  return notices_;
}

// The first pass judges at once; after that a level counts once a second pass in a row sees it.
bool FullDriveAlerts::LevelSettled(int warningLevel) {
  const bool settled = seenLevel_ < 0 || warningLevel == seenLevel_;
  seenLevel_ = warningLevel;
  return settled;
}

void FullDriveAlerts::Judge(std::string_view record, int warningLevel, bool levelMoved,
                            std::array<bool, kDriveLetterCount>& seen) {
  const DriveRecordFields fields = SplitDriveRecord(record);
  if (fields.drive.empty() || fields.drive.front() < 'A' || fields.drive.front() > 'Z') return;
  const auto index = static_cast<std::size_t>(fields.drive.front() - 'A');
  seen[index] = true;
  const std::int64_t totalKB = NumberOf(fields.totalKb);
  const std::int64_t freeKB = NumberOf(fields.freeKb);
  if (!CanFillUp(ReadDriveTypeCode(fields.typeCode), totalKB, freeKB)) return;

  DriveState& drive = drives_[index];
  const bool sameMount = drive.known && drive.label == fields.label && drive.fileSystem == fields.fileSystem &&
                         drive.serial == fields.serial;
  if (!sameMount) {
    if (drive.known) drive.ready = true;  // another file system under this letter
    drive.known = true;
    drive.label.assign(fields.label);
    drive.fileSystem.assign(fields.fileSystem);
    drive.serial.assign(fields.serial);
  }
  const int used = GaugePercent(freeKB, totalKB);
  // A moved level re-arms every drive below it; otherwise a drive must fall more than a point below.
  const int readyBelow = levelMoved ? warningLevel : warningLevel - 1;
  if (used < readyBelow) drive.ready = true;
  if (!drive.ready || used < warningLevel) return;
  drive.ready = false;
  notices_.push_back({FullDriveSummary(fields.drive, fields.label, used), FullDriveBody(freeKB),
                      used >= kCriticalPercent ? NotificationUrgency::kCritical : NotificationUrgency::kNormal});
}

}  // namespace quarvelin
