// Telling the user through the desktop's notification area when a listed drive has filled up to
// the warning level (see FullDriveAlerts for when).
#include <algorithm>

#include "drives/drive_history_key.h"
#include "drives/history_summary.h"
#include "ui/controls/handler_guard.h"
#include "ui/controls/utf8_text.h"
#include "ui/history/history_link.h"
#include "ui/main/form1.h"

namespace quarvelin {

void TForm1::TellFullDrives() {
  const std::vector<DesktopNotification>& notices = fullDriveAlerts_.Pass(drives_, TrackBar2->Position(), driveLevels_);
  if (machine_.notifier == nullptr) return;
  for (const DesktopNotification& notice : notices) TellAboutDrive(notice, ListedDrive(notice.token));
}

// Once a minute, off the refresh path: a sample of every measurable drive listed, handed to the
// history, which stores it away from this process; TakeHistoryNews takes the forecasts after it.
void TForm1::RecordHistorySample() {
  HistoryLink* link = History();
  if (link == nullptr) return;
  sampleTicket_ = link->Keeper().Record(SampledSpaces());
  link->Follow();
}

// Once, just after the window is first shown: the forecasts the history holds already, without
// waiting for the first minute's sample; they come as a sample's do.
void TForm1::AskStartForecasts() {
  if (drives_.empty()) return;
  HistoryLink* link = History();
  if (link == nullptr) return;
  sampleTicket_ = link->startTicket = link->Keeper().AskForecasts(SampledSpaces());
  link->Follow();
}

// Every measurable drive listed, as the history knows it; remembered to match the forecasts to.
std::vector<DriveSpace> TForm1::SampledSpaces() {
  sampledDrives_.clear();
  std::vector<DriveSpace> spaces;
  for (const Drive& drive : drives_) {
    if (!drive.Measurable()) continue;
    DriveSpace space{DriveHistoryKey(drive), static_cast<std::uint64_t>(drive.bytes->total),
                     static_cast<std::uint64_t>(std::max<std::int64_t>(drive.bytes->available, 0))};
    if (drive.inodes && drive.inodes->total > 0) {
      space.files = static_cast<std::uint64_t>(drive.inodes->total);
      space.filesFree = static_cast<std::uint64_t>(std::max<std::int64_t>(drive.inodes->free, 0));
    }
    spaces.push_back(space);
    sampledDrives_.push_back({space, drive.identity, drive.Caption(), drive.freeKb});
  }
  return spaces;
}

// The forecasts for the pane, and a notification for a drive that will soon be full; a change the
// history went through (paused, a damaged file started anew) in the error box, once.
void TForm1::TakeHistoryNews() {
  HistoryKeeper& history = History()->Keeper();
  if (const std::string notice = history.TakeNotice(); !notice.empty()) {
    const QString message = Utf8Text(notice);
    QMetaObject::invokeMethod(
        this, [message] { ShowErrorBox(message); }, Qt::QueuedConnection);
  }
  std::uint64_t ticket = 0;
  if (!history.TakeForecasts(ticket, sampleForecasts_) || ticket != sampleTicket_ ||
      sampleForecasts_.size() != sampledDrives_.size())
    return;
  // The forecasts asked at start name only the drives whose history holds one.
  const bool atStart = ticket == History()->startTicket;
  forecasts_.clear();
  ++forecastsMade_;
  anyFilling_ = false;
  for (std::size_t i = 0; i < sampledDrives_.size(); ++i) {
    const SampledDrive& drive = sampledDrives_[i];
    const FillForecast& forecast = sampleForecasts_[i];
    if (atStart && forecast.state == FillState::kTooLittleHistory) continue;
    const bool filling = forecast.state == FillState::kFilling;
    forecasts_[drive.identity] = {filling, FillForecastText(forecast)};
    anyFilling_ = anyFilling_ || filling;
    if (!fillAlerts_.Judge(drive.space.key, forecast, drive.space.total, drive.space.available) ||
        !forecast.fullInSeconds)
      continue;
    TellAboutDrive({FillAlertSummary(drive.caption, *forecast.fullInSeconds), FullDriveBody(drive.freeKb),
                    NotificationUrgency::kNormal},
                   ListedDrive(drive.identity));
  }
  if (const Drive* selected = SelectedDrive()) ShowDriveNotes(*selected);
}

}  // namespace quarvelin
