// Telling the user through the desktop's notification area when a listed drive has filled up to
// the warning level (see FullDriveAlerts for when).
#include "ui/main/form1.h"

namespace quarvelin {

void TForm1::TellFullDrives() {
  const std::vector<DesktopNotification>& notices = fullDriveAlerts_.Pass(drives_, TrackBar2->Position());
  if (machine_.notifier == nullptr) return;
  for (const DesktopNotification& notice : notices) machine_.notifier->Notify(notice);
}

}  // namespace quarvelin
