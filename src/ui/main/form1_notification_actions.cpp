// The actions of a notification about a drive: "What fills it" brings the window to the front and
// opens What Fills This Drive for the drive, "Open folder" shows the drive's folder as the drive
// list's "Open" does. A notification names its drive by the drive's identity, so an action finds
// the drive wherever it is listed now (another letter, say), and nothing when it has gone.
#include <QPointer>

#include "ui/controls/handler_guard.h"
#include "ui/main/form1.h"

namespace quarvelin {
namespace {

constexpr char kWhatFillsKey[] = "what-fills";
constexpr char kOpenKey[] = "open";

}  // namespace

// The actions offered are those this machine can carry out, for a drive with a folder.
void TForm1::TellAboutDrive(DesktopNotification notice, const Drive* drive) {
  if (machine_.notifier == nullptr) return;
  if (drive != nullptr && drive->Openable() && !drive->mountPoint.empty()) {
    notice.token = drive->identity;
    if (machine_.usageScanner != nullptr) notice.actions.push_back({kWhatFillsKey, "What fills it"});
    if (machine_.fileManager != nullptr) notice.actions.push_back({kOpenKey, "Open folder"});
  }
  // The desktop's bus is reached after the first paint (CompleteCreation sends what waited).
  if (!creationCompleted_) return HoldNotice(std::move(notice));
  machine_.notifier->Notify(notice);
}

// The notifier may outlive this window: the receiver checks that the window is still there.
void TForm1::ListenToNotificationActions() {
  if (machine_.notifier == nullptr) return;
  machine_.notifier->WhenActionChosen([window = QPointer<TForm1>(this)](const ChosenAction& chosen) {
    if (window) RunHandler([&] { window->NotificationActionChosen(chosen); });
  });
}

const Drive* TForm1::ListedDrive(std::string_view identity) const {
  if (identity.empty()) return nullptr;
  for (const Drive& drive : drives_)
    if (drive.identity == identity) return &drive;
  return nullptr;
}

void TForm1::NotificationActionChosen(const ChosenAction& chosen) {
  const Drive* drive = ListedDrive(chosen.token);
  // Gone, unreachable or without its folder since the notification: nothing to show.
  if (drive == nullptr || !drive->Openable() || drive->mountPoint.empty()) return;
  if (chosen.key == kWhatFillsKey) {
    // The desktop's token lets the new window come forward, the main window with it.
    machine_.windows.ActivateWithToken(chosen.activation, [this, drive] {
      BringToFront();
      OpenWhatFills(*drive);
    });
  } else if (chosen.key == kOpenKey) {
    // The file manager started now may take the token to come forward.
    machine_.windows.ActivateWithToken(chosen.activation, [this, drive] { OpenDriveFolder(*drive); });
  }
}

// Shown again when minimised and raised; the window opened next takes the activation.
void TForm1::BringToFront() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
}

}  // namespace quarvelin
