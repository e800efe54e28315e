// Telling the user through the desktop's notification area when a listed drive has filled up to
// the warning level (see FullDriveAlerts for when).
#include <algorithm>

#include "drives/drive_history_key.h"
#include "drives/history_summary.h"
#include "ui/controls/handler_guard.h"
#include "ui/controls/utf8_text.h"
#include "ui/main/form1.h"

namespace quarvelin {

void TForm1::TellFullDrives() {
  const std::vector<DesktopNotification>& notices = fullDriveAlerts_.Pass(drives_, TrackBar2->Position(), driveLevels_);
  if (machine_.notifier == nullptr) return;
  for (const DesktopNotification& notice : notices) TellAboutDrive(notice, ListedDrive(notice.token));
}

// Once a minute, off the refresh path: a sample of every measurable drive listed into the history,
// the forecasts it gives for the pane, and a notification for a drive that will soon be full.
void TForm1::RecordHistorySample() {
  if (machine_.history == nullptr) return;
  std::vector<DriveSpace> spaces;
  std::vector<const Drive*> sampled;  // the drive of each sample
  for (const Drive& drive : drives_) {
    if (!drive.Measurable()) continue;
    spaces.push_back({DriveHistoryKey(drive), static_cast<std::uint64_t>(drive.bytes->total),
                      static_cast<std::uint64_t>(std::max<std::int64_t>(drive.bytes->available, 0))});
    sampled.push_back(&drive);
  }
  machine_.history->Record(spaces);
  if (const std::string notice = machine_.history->TakeNotice(); !notice.empty()) {
    const QString message = Utf8Text(notice);
    QMetaObject::invokeMethod(
        this, [message] { ShowErrorBox(message); }, Qt::QueuedConnection);
  }
  forecasts_.clear();
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    const Drive& drive = *sampled[i];
    const FillForecast forecast = ForecastOfDrive(*machine_.history, spaces[i].key);
    forecasts_[drive.identity] = FillForecastText(forecast);
    if (!fillAlerts_.Judge(spaces[i].key, forecast, spaces[i].total, spaces[i].available) || !forecast.fullInSeconds)
      continue;
    TellAboutDrive({FillAlertSummary(drive.Caption(), *forecast.fullInSeconds), FullDriveBody(drive.freeKb),
                    NotificationUrgency::kNormal},
                   &drive);
  }
  if (const Drive* selected = SelectedDrive()) ShowDriveNotes(*selected);
}

}  // namespace quarvelin
