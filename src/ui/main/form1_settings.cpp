// The settings file's view of the main window: each value goes through the control that holds it,
// so a slider or the On Top check box whose value changes runs its handler as a user's change would.
#include <QShowEvent>
#include <QStyle>
#include <algorithm>

#include "settings/settings_file.h"
#include "ui/controls/window_place.h"
#include "ui/main/form1.h"

namespace quarvelin {

int TForm1::RefreshSpeed() { return TrackBar1->Position(); }
void TForm1::SetRefreshSpeed(int milliseconds) { TrackBar1->SetPosition(milliseconds); }
int TForm1::WarningLevel() { return TrackBar2->Position(); }
void TForm1::SetWarningLevel(int percent) { TrackBar2->SetPosition(percent); }

bool TForm1::DetailsShown() { return flags_.detailsShown; }
void TForm1::SetDetailsShown(bool shown) { flags_.detailsShown = shown; }
bool TForm1::SmoothMovement() { return flags_.smoothMovement; }
void TForm1::SetSmoothMovement(bool on) { flags_.smoothMovement = on; }
// Where the desktop cannot keep windows on top, the stored choice is kept aside and the check box
// stays clear, so the window never claims a state it does not have.
bool TForm1::OnTop() { return machine_.windows.KeepsWindowsOnTop() ? CheckBox1->Checked() : keptOnTop_; }
void TForm1::SetOnTop(bool on) {
  if (machine_.windows.KeepsWindowsOnTop())
    CheckBox1->SetChecked(on);
  else
    keptOnTop_ = on;
}
bool TForm1::AlphaBlendOn() { return flags_.alphaBlendOn; }
void TForm1::SetAlphaBlendOn(bool on) { flags_.alphaBlendOn = on; }

bool TForm1::PlaceKnown() { return machine_.windows.KnowsWindowPlaces(); }
int TForm1::WindowTop() { return Top(); }
int TForm1::WindowLeft() { return Left(); }
void TForm1::SetWindowTop(int top) { SetTop(top); }
void TForm1::SetWindowLeft(int left) { SetLeft(left); }
// The window's frame as the window system drew it once the window was shown, else as expected.
QMargins TForm1::WindowFrame() {
  const QMargins drawn = FrameMargins();
  if (!drawn.isNull()) return drawn;
  const WindowSystem::Frame expected = machine_.windows.ExpectedWindowFrame();
  return {expected.left, expected.top, expected.right, expected.bottom};
}
// The fit test counts the window's frame, and the window with the details pane closed, whatever
// its height now.
int TForm1::OuterWidth() {
  const QMargins frame = WindowFrame();
  return frame.left() + geometry().width() + frame.right();
}
int TForm1::OuterHeight() {
  const QMargins frame = WindowFrame();
  return frame.top() + geometry().height() - ClientHeight() + kClosedClientHeight + frame.bottom();
}
// The window system's title bar where it is known (once the window has been shown), else the style's.
int TForm1::TitleBarHeight() {
  const int frameTop = WindowFrame().top();
  return frameTop > 0 ? frameTop : style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
}
int TForm1::ScreenWidth() { return machine_.windows.ScreenWidth(); }
int TForm1::ScreenHeight() { return machine_.windows.ScreenHeight(); }
void TForm1::CentreOnFirstShow() { centreOnFirstShow_ = true; }

std::string TForm1::SettingsPath() { return machine_.storage.Locate(SettingsPathFor(machine_.files.ExecutablePath())); }

// A window asked to be centred takes its place before it first appears, and before the first
// refresh that showing runs.
void TForm1::showEvent(QShowEvent* event) {
  if (!shownBefore_ && !event->spontaneous()) {
    shownBefore_ = true;
    if (centreOnFirstShow_) {
      SetPlace(std::max(0, HalfOf(ScreenWidth() - Width())), std::max(0, HalfOf(ScreenHeight() - Height())));
    }
  }
  Form::showEvent(event);
}

}  // namespace quarvelin
