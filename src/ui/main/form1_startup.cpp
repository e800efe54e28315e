// The main window's creation handler: from the design state to the working state; and the parts
// made just after the first paint.
#include <utility>

#include "settings/setting_declarations.h"
#include "settings/settings_file.h"
#include "ui/controls/application_title.h"
#include "ui/controls/window_place.h"
#include "ui/main/form1.h"
#include "ui/sysinfo/program_identity.h"
#include "ui/sysinfo/windows_naming.h"

namespace quarvelin {

// Runs once, before the About and System Information windows exist and before the window is
// first shown; the first refresh belongs to the showing. What the first paint does not show is
// made after it (CompleteCreation).
void TForm1::FormCreate(QObject*) {
  TrackBar1->SetPosition(settings::kRefreshSpeed.initial);
  TrackBar2->SetPosition(settings::kWarningLevel.initial);
  flags_.detailsShown = settings::kDetails.initial;
  flags_.smoothMovement = settings::kSmoothMovement.initial;
  SetClientSize(kClientWidth, kClosedClientHeight);
  ListView1->setColumnWidth(0, ListView1->columnWidth(0) - machine_.windows.VerticalScrollBarWidth());
  // Centred by the client size on the screen, as the outer place.
  SetPlace(HalfOf(ScreenWidth()) - HalfOf(ClientWidth()), HalfOf(ScreenHeight()) - HalfOf(ClientHeight()));
  SetKeyPreview(true);
  ApplyStayOnTop(*this);
  ShowDesktopLimits();
  // The stored values run the sliders' and the check box's handlers where they change.
  ReadSettings(SettingsPath(), *this, machine_.storage);
  drivePreferences_ = ReadDrivePreferences(SettingsPath(), machine_.storage);

  SmoothMovement1->SetChecked(flags_.smoothMovement);
  Abenabled1->SetChecked(flags_.alphaBlendOn);
  ShowPaneTexts(flags_.detailsShown);
  ApplyWindowsEdition();
  SetCaption(kProgramTitle);  // without " - On Top" until the On Top state next changes
  SetApplicationTitle(Caption());
  AboutQuarvelin1->SetCaption(QStringLiteral("&About Quarvelin XP"));
  Timer1->Stop();
  flags_.firstRefresh = true;
  ShowRefreshHint();
  ShowWarningHint();

  if (flags_.alphaBlendAllowed && flags_.alphaBlendOn) {
    // Fade in: the window comes up invisible and takes no input until the fade-in ends.
    SetEnabled(false);
    flags_.fadeAlpha = 0;
    Timer3->Start();
    Timer3->SetInterval(kFadeIntervalMs);
  } else {
    SetEnabled(true);
  }
}

void TForm1::CompleteCreation() {
  if (creationCompleted_) return;
  creationCompleted_ = true;
  ShowMenuPictures();
  CreateDriveMenu();
  for (const DesktopNotification& notice : std::exchange(heldNotices_, {})) machine_.notifier->Notify(notice);
  for (const std::function<void()>& work : std::exchange(completions_, {})) work();
}

// A window never painted holds the latest notices only.
void TForm1::HoldNotice(DesktopNotification notice) {
  constexpr std::size_t kMostHeld = 64;
  if (heldNotices_.size() >= kMostHeld) heldNotices_.erase(heldNotices_.begin());
  heldNotices_.push_back(std::move(notice));
}

void TForm1::WhenCreationCompletes(std::function<void()> work) {
  if (creationCompleted_)
    work();
  else
    completions_.push_back(std::move(work));
}

// Names the running system and decides whether fading is offered; the Alpha Blend entry's check
// mark and AlphaBlendOn stay as the settings left them, so a save writes them back unchanged.
void TForm1::ApplyWindowsEdition() {
  WindowsEdition edition = DetectWindowsEdition(machine_);
  windowsName_ = std::move(edition.windowsName);
  flags_.alphaBlendAllowed = edition.alphaBlendAllowed;
  Abenabled1->setEnabled(flags_.alphaBlendAllowed);
  if (flags_.alphaBlendAllowed && flags_.alphaBlendOn) SetAlphaBlendValue(0);
}

}  // namespace quarvelin
