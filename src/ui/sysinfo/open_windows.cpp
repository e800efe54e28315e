#include "ui/sysinfo/open_windows.h"

#include "ui/controls/window_place.h"

namespace quarvelin {

void CentreOverMainWindow(Form& window, const Form& mainWindow) {
  // A window made native before its first showing knows its frame where the window system tells
  // it that early, so its outer size is the one it will show with.
  window.winId();
  const QRect owner(mainWindow.Left(), mainWindow.Top(), mainWindow.Width(), mainWindow.Height());
  const QPoint place = CenteredOver(owner, QSize(window.Width(), window.Height()));
  window.SetPlace(place.x(), place.y());
}

void OpenSystemInformation(TForm3& window, const Form& mainWindow) {
  window.RunRefreshSI();
  CentreOverMainWindow(window, mainWindow);
  window.ShowModal();
}

void OpenAbout(TForm2& window, const Form& mainWindow) {
  CentreOverMainWindow(window, mainWindow);
  window.ShowModal();
}

}  // namespace quarvelin
