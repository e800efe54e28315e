// What the user can do with one drive: the drive list's context menu (right button, the Menu key,
// Shift+F10) and the File menu's entries for the selected drive: open its folder, what fills it,
// its history, its own warning level, hiding it.
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

#include "drives/drive_history_key.h"
#include "ui/controls/utf8_text.h"
#include "ui/drive_level/drive_level_dialog.h"
#include "ui/fleet/fleet_window.h"
#include "ui/history/drive_history_window.h"
#include "ui/main/form1.h"
#include "ui/usage/usage_window.h"

namespace quarvelin {
namespace {

DriveIdentity IdentityOf(const Drive& drive) { return {drive.uuid, drive.mountPoint}; }

}  // namespace

int TForm1::LevelOf(const Drive& drive) const {
  return drivePreferences_.WarningLevel(IdentityOf(drive), TrackBar2->Position());
}

bool TForm1::HiddenByUser(const Drive& drive) const { return drivePreferences_.Hidden(IdentityOf(drive)); }

// Made with the window: how the drive menus are asked for, so that they come also when asked for
// before CompleteCreation has made them.
void TForm1::ListenForDriveMenu() {
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowDriveMenu(ListView1->viewport()->mapToGlobal(at)); });
  auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), ListView1);
  shiftF10->setContext(Qt::WidgetShortcut);
  connect(shiftF10, &QShortcut::activated, this, [this] { ShowDriveMenuAtSelection(); });
  connect(ShowHidden1, &MenuEntry::Click, this, [this] {
    showHidden_ = !showHidden_;
    ShowHidden1->SetChecked(showHidden_);
    RefreshNow(*this);
  });
  connect(File1, &QMenu::aboutToShow, this, [this] { EnableDriveEntries(); });
}

// Made by CompleteCreation: the File menu's drive entries and the drive list's context menu.
void TForm1::CreateDriveMenu() {
  const auto entry = [](QMenu* menu, QAction* before, const char* name, const char* caption) {
    auto* made = new MenuEntry(QString::fromLatin1(caption), menu);
    made->setObjectName(QString::fromLatin1(name));
    menu->insertAction(before, made);
    return made;
  };
  WhatFills1 = entry(File1, N2, "WhatFills1", "&What Fills This Drive...");
  DriveHistory1 = entry(File1, N2, "DriveHistory1", "Drive &History...");
  AddOtherMachinesEntry(*File1, N2, machine_, *this);
  DriveMenu = new QMenu(this);
  DriveMenu->setObjectName(QStringLiteral("DriveMenu"));
  OpenDrive1 = entry(DriveMenu, nullptr, "OpenDrive1", "&Open");
  WhatFills2 = entry(DriveMenu, nullptr, "WhatFills2", "&What Fills This Drive...");
  DriveHistory2 = entry(DriveMenu, nullptr, "DriveHistory2", "Drive &History...");
  DriveMenu->addSeparator();
  DriveLevel1 = entry(DriveMenu, nullptr, "DriveLevel1", "Warning &Level for This Drive...");
  HideDrive1 = entry(DriveMenu, nullptr, "HideDrive1", "Hi&de This Drive");
  connect(OpenDrive1, &MenuEntry::Click, this, [this] { ListView1DblClick(this); });
  for (MenuEntry* choice : {WhatFills1, WhatFills2})
    connect(choice, &MenuEntry::Click, this, [this] { WhatFillsClick(); });
  for (MenuEntry* choice : {DriveHistory1, DriveHistory2})
    connect(choice, &MenuEntry::Click, this, [this] { DriveHistoryClick(); });
  connect(DriveLevel1, &MenuEntry::Click, this, [this] { DriveLevelClick(); });
  connect(HideDrive1, &MenuEntry::Click, this, [this] { HideDriveClick(); });
}

// The entries answer for the selected drive as the latest refresh found it; the TOTAL row has none.
void TForm1::EnableDriveEntries() {
  CompleteCreation();
  const Drive* drive = SelectedDrive();
  const bool openable = drive != nullptr && drive->Openable() && !drive->mountPoint.empty();
  for (MenuEntry* entry : {OpenDrive1, WhatFills1, WhatFills2}) entry->setEnabled(openable);
  const bool known = drive != nullptr && !drive->mountPoint.empty();
  for (MenuEntry* entry : {DriveHistory1, DriveHistory2}) entry->setEnabled(known && machine_.history != nullptr);
  DriveLevel1->setEnabled(known);
  HideDrive1->setEnabled(known);
  HideDrive1->SetCaption(drive != nullptr && HiddenByUser(*drive) ? QStringLiteral("Sho&w This Drive")
                                                                  : QStringLiteral("Hi&de This Drive"));
}

void TForm1::ShowDriveMenu(const QPoint& at) {
  EnableDriveEntries();
  DriveMenu->popup(at);
}

void TForm1::ShowDriveMenuAtSelection() {
  const int row = ListView1->SelectedRow();
  const QRect rect = row >= 0 ? ListView1->visualItemRect(ListView1->topLevelItem(row)) : QRect();
  ShowDriveMenu(ListView1->viewport()->mapToGlobal(rect.isValid() ? rect.bottomLeft() : QPoint()));
}

void TForm1::WhatFillsClick() {
  if (const Drive* drive = SelectedDrive()) OpenWhatFills(*drive);
}

void TForm1::OpenWhatFills(const Drive& drive) {
  if (machine_.usageScanner == nullptr || !drive.Openable() || drive.mountPoint.empty()) return;
  const std::uint64_t used =
      drive.bytes ? static_cast<std::uint64_t>(std::max<std::int64_t>(drive.bytes->Used(), 0)) : 0;
  OpenUsageWindow(this, *machine_.usageScanner, machine_.fileManager, Utf8Text(drive.Caption()), drive.mountPoint, used,
                  {&machine_.storage, SettingsPath()});
}

void TForm1::DriveHistoryClick() {
  const Drive* drive = SelectedDrive();
  HistoryLink* link = History();
  if (drive == nullptr || link == nullptr) return;
  OpenDriveHistory(this, *link, HistoryTargetOf(*drive, LevelOf(*drive)));
}

void TForm1::DriveLevelClick() {
  const Drive* drive = SelectedDrive();
  if (drive == nullptr) return;
  // The dialog runs its own loop, in which refreshes may replace the drive: keep its names.
  const std::string uuid = drive->uuid;
  const std::string mountPoint = drive->mountPoint;
  const DriveIdentity identity{uuid, mountPoint};
  const DriveLevelChoice choice =
      AskDriveLevel(this, Utf8Text(drive->Caption()), drivePreferences_.OwnLevel(identity), TrackBar2->Position());
  if (!choice.accepted) return;
  drivePreferences_.SetOwnLevel(identity, choice.warningLevel);
  RefreshNow(*this);
}

void TForm1::HideDriveClick() {
  const Drive* drive = SelectedDrive();
  if (drive == nullptr) return;
  drivePreferences_.SetHidden(IdentityOf(*drive), !HiddenByUser(*drive));
  RefreshNow(*this);
}

}  // namespace quarvelin
