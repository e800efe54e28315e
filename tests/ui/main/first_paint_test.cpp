// What the main window's first paint does not show is made just after it: the drive entries of
// the File menu, the drive list's menu, the menus' pictures, and the notices of the first refresh,
// which reach the desktop's bus only then. Asked for sooner, the parts are made at once.
#include <QMenu>

#include "created_window_fixture.h"

namespace quarvelin::testing {
namespace {

using FirstPaintTest = CreatedWindowTest;

QStringList EntryNames(const QMenu& menu) {
  QStringList names;
  for (const QAction* action : menu.actions()) names << action->objectName();
  return names;
}

TEST_F(FirstPaintTest, TheMenusDriveEntriesPicturesAndNoticesComeAfterTheFirstPaint) {
  StoreSettings("Warning Level=75\n");  // C: is 75 % full
  TForm1& f = Create();
  EXPECT_EQ(f.DriveMenu, nullptr);
  EXPECT_EQ(EntryNames(*f.File1), QStringList({"SystemInformation1", "N2", "Exit1"}));
  EXPECT_TRUE(f.SystemInformation1->icon().isNull());

  f.show();
  ASSERT_TRUE(WaitFor([&] { return f.DriveMenu != nullptr; }));
  EXPECT_EQ(EntryNames(*f.File1),
            QStringList({"SystemInformation1", "WhatFills1", "DriveHistory1", "OtherMachines1", "N2", "Exit1"}));
  EXPECT_EQ(f.DriveMenu->actions().size(), 6);
  for (const QAction* pictured : {f.SystemInformation1, f.Exit1, f.AboutQuarvelin1})
    EXPECT_FALSE(pictured->icon().isNull()) << pictured->objectName().toStdString();
  EXPECT_EQ(scripted.notifier.TakeSummaries(), std::vector<std::string>{"C: (SYSTEM) is 75 % full"});

  f.CompleteCreation();
  EXPECT_EQ(f.File1->actions().size(), 6) << "made once";
  EXPECT_TRUE(scripted.notifier.TakeSummaries().empty());
}

TEST_F(FirstPaintTest, TheDriveEntriesAskedForBeforeTheFirstPaintAreMadeAtOnce) {
  scripted.drives.Drive('C').rootFolder = "/";
  TForm1& f = Create();
  Show();
  f.ListView1->SetSelected(0, true);
  f.EnableDriveEntries();  // as opening the File menu or the drive list's menu does
  ASSERT_NE(f.DriveMenu, nullptr);
  EXPECT_TRUE(f.WhatFills1->isEnabled());
  EXPECT_TRUE(f.OpenDrive1->isEnabled());
}

}  // namespace
}  // namespace quarvelin::testing
