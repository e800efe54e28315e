// The commands: On Top, the two sliders, Smooth Movement, Alpha Blend, Save and the CD tray.
#include "settings/settings_file.h"
#include "ui/main/form1.h"
#include "ui/sysinfo/program_identity.h"

namespace quarvelin {
namespace {

const std::string kDoorOpen = "Set cdaudio door open";
const std::string kDoorClosed = "Set cdaudio door closed";

// Invalidates the window and every control on it and paints them before returning. Repainting the
// window alone would leave out the controls that paint their own background.
void RepaintWholeWindow(QWidget& window) {
  for (QWidget* control : window.findChildren<QWidget*>()) control->update();
  window.repaint();
}

// Sends a media command with no return buffer and the main window as its callback window; the
// result is not read: without a CD drive, or when the device refuses, nothing happens.
void SendDoorCommand(TForm1& form, MediaCommand& media, const std::string& command) {
  RepaintWholeWindow(form);  // drawn in full before the command holds the thread
  media.Send(command, nullptr, 0, &form);
}

}  // namespace

void ApplyStayOnTop(TForm1& form) {
  if (form.CheckBox1->Checked()) {
    form.SetStayOnTop(true);
    form.AlwaysOnTop1->SetChecked(true);
    form.SetCaption(kProgramTitle + QStringLiteral(" - On Top"));
  }
  if (!form.CheckBox1->Checked()) {
    form.SetStayOnTop(false);
    form.AlwaysOnTop1->SetChecked(false);
    form.SetCaption(kProgramTitle);
  }
}

void TForm1::CheckBox1Click(QObject*) { ApplyStayOnTop(*this); }

// The check box holds the On Top state; changing its mark applies it through CheckBox1Click.
void TForm1::AlwaysOnTop1Click(QObject*) {
  CheckBox1->SetChecked(!CheckBox1->Checked());
  AlwaysOnTop1->SetChecked(CheckBox1->Checked());
}

void TForm1::ShowRefreshHint() {
  TrackBar1->setToolTip(QStringLiteral("Refresh: ") + QString::number(TrackBar1->Position()) + QStringLiteral(" ms"));
}

void TForm1::ShowWarningHint() {
  TrackBar2->setToolTip(QStringLiteral("Warning Level: ") + QString::number(TrackBar2->Position()) +
                        QStringLiteral(" %"));
}

void TForm1::TrackBar1Change(QObject*) {
  ShowRefreshHint();
  Timer_Refresh->SetInterval(TrackBar1->Position());  // a different period restarts the count
}

// The gauge's colour follows the new level at once.
void TForm1::TrackBar2Change(QObject*) {
  ShowWarningHint();
  RefreshNow(*this);
}

void TForm1::SmoothMovement1Click(QObject*) {
  flags_.smoothMovement = !flags_.smoothMovement;
  SmoothMovement1->SetChecked(!SmoothMovement1->Checked());
}

void TForm1::Abenabled1Click(QObject*) {
  flags_.alphaBlendOn = !flags_.alphaBlendOn;
  Abenabled1->SetChecked(!Abenabled1->Checked());
}

// A file that cannot be written throws "Unable to write to <path>", which the handler guard shows.
void TForm1::SaveSettingsClick(QObject*) { WriteSettings(SettingsPath(), *this, machine_.storage, drivePreferences_); }

void TForm1::Save_ButtonClick(QObject*) { WriteSettings(SettingsPath(), *this, machine_.storage, drivePreferences_); }

void TForm1::Open1Click(QObject*) { SendDoorCommand(*this, machine_.media, kDoorOpen); }

void TForm1::Close2Click(QObject*) { SendDoorCommand(*this, machine_.media, kDoorClosed); }

}  // namespace quarvelin
