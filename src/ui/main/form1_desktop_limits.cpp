// What the desktop cannot do for the window is shown as unavailable rather than offered in vain.
#include <QMenu>

#include "ui/main/form1.h"

namespace quarvelin {
namespace {

const QString kNoOnTopHint = QStringLiteral("This desktop cannot keep windows on top");

}  // namespace

// On Top is greyed, with a hint that says why, where the window system cannot keep a window above
// the others. Fading is offered or not by the naming of the system (ApplyWindowsEdition).
void TForm1::ShowDesktopLimits() {
  if (machine_.windows.KeepsWindowsOnTop()) return;
  CheckBox1->setEnabled(false);
  CheckBox1->setToolTip(kNoOnTopHint);
  AlwaysOnTop1->setEnabled(false);
  AlwaysOnTop1->setToolTip(kNoOnTopHint);
  Options1->setToolTipsVisible(true);  // only entries with a hint of their own show one
}

}  // namespace quarvelin
