// The actions of the notifications about a drive, on a scripted machine: which actions a
// notification offers, and what choosing one does, found by the drive's identity as the list
// shows it when the user chooses (the drive may have gone, changed letter or become unreachable).
#include <QApplication>
#include <functional>
#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace quarvelin::testing {
namespace {

using Keys = std::vector<std::string>;

Keys ActionKeys(const DesktopNotification& notice) {
  Keys keys;
  for (const NotificationAction& action : notice.actions) keys.push_back(action.key);
  return keys;
}

DriveOrigin MountNamed(const std::string& identity) {
  DriveOrigin origin;
  origin.identity = identity;
  return origin;
}

QStringList UsageWindowTitles() {
  QStringList titles;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->windowTitle().startsWith(QStringLiteral("What fills")))
      titles << window->windowTitle();
  return titles;
}

class NotificationActionsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    scripted.drives.Drive('C').rootFolder = "/";
    scripted.drives.Drive('D').rootFolder = "/data";
    scripted.drives.Drive('E').rootFolder = "/mnt/share";
    scripted.drives.origins['D'] = MountNamed("mount 31");
    Form1().TrackBar2->SetPosition(20);  // C: 75 %, D: 25 %, E: 50 %: all told
    Form1().RefreshData();
    Form1().RefreshData();  // the new level settles
  }
  const DesktopNotification* ToldAbout(const std::string& summaryStart) const {
    for (const DesktopNotification& notice : scripted.notifier.sent)
      if (notice.summary.starts_with(summaryStart)) return &notice;
    return nullptr;
  }
};

TEST_F(NotificationActionsTest, AFullDriveNotificationOffersWhatFillsAndOpenNamedByTheDrivesIdentity) {
  ASSERT_EQ(scripted.notifier.sent.size(), 3u);
  const DesktopNotification* d = ToldAbout("D:");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->token, "mount 31");
  ASSERT_EQ(d->actions.size(), 2u);
  EXPECT_EQ(d->actions[0].key, "what-fills");
  EXPECT_EQ(d->actions[0].caption, "What fills it");
  EXPECT_EQ(d->actions[1].key, "open");
  EXPECT_EQ(d->actions[1].caption, "Open folder");
  EXPECT_EQ(ToldAbout("C:")->token, "C:");
}

// What a machine without a scanner, without a file manager, or a drive without a folder offers.
TEST_F(NotificationActionsTest, OnlyActionsTheMachineCanCarryOutAreOffered) {
  struct Case {
    const char* what;
    std::function<void(ScriptedMachine&)> change;
    Keys offered;
  };
  const Case cases[] = {
      {"no scanner", [](ScriptedMachine& m) { m.services.usageScanner = nullptr; }, {"open"}},
      {"no file manager", [](ScriptedMachine& m) { m.services.fileManager = nullptr; }, {"what-fills"}},
      {"no folder", [](ScriptedMachine& m) { m.drives.Drive('C').rootFolder.clear(); }, {}},
  };
  for (const Case& c : cases) {
    ScriptedMachine machine;
    AddUsualDrives(machine.drives);
    machine.drives.Drive('C').rootFolder = "/";
    c.change(machine);
    TForm1 window(machine.services);  // C: is 75 % full
    window.CompleteCreation();        // as after its first paint
    window.Timer_Refresh->Stop();
    window.TrackBar2->SetPosition(70);
    window.RefreshData();
    window.RefreshData();
    ASSERT_EQ(machine.notifier.sent.size(), 1u) << c.what;
    EXPECT_EQ(ActionKeys(machine.notifier.sent[0]), c.offered) << c.what;
  }
}

TEST_F(NotificationActionsTest, WhatFillsBringsTheWindowForwardWithTheDesktopsTokenAndScansTheDrive) {
  Form1().showMinimized();
  scripted.notifier.Choose("mount 31", "what-fills", "token-7");
  QCoreApplication::processEvents();
  EXPECT_EQ(scripted.usageScanner.started, std::vector<std::string>{"/data"});
  EXPECT_EQ(UsageWindowTitles(), QStringList{QStringLiteral("What fills D:")});
  EXPECT_EQ(scripted.windows.activationTokens, std::vector<std::string>{"token-7"});
  EXPECT_FALSE(Form1().isMinimized());
  EXPECT_TRUE(scripted.fileManager.opened.empty());
}

TEST_F(NotificationActionsTest, OpenFolderOpensTheDrivesFolderWithTheDriveListsOpener) {
  scripted.notifier.Choose("mount 31", "open", "token-8");
  EXPECT_EQ(scripted.fileManager.opened, std::vector<std::string>{"/data"});
  EXPECT_EQ(scripted.windows.activationTokens, std::vector<std::string>{"token-8"}) << "the file manager may use it";
  EXPECT_TRUE(scripted.usageScanner.started.empty());
}

// The drive as the list shows it when the action is chosen: the same mount under another letter is
// still the drive; a drive gone, unreachable or without its folder, or an unknown action, is nothing.
TEST_F(NotificationActionsTest, AnActionFindsTheDriveByItsIdentityAndDoesNothingWhereItIsGone) {
  struct Case {
    const char* what;
    std::function<void(ScriptedDriveSystem&)> change;
    std::string token;
    std::string key;  // chosen first, then "what-fills"
    std::vector<std::string> opened;
    std::vector<std::string> scanned;
  };
  const auto moveDToF = [](ScriptedDriveSystem& drives) {
    ScriptedDrive moved = drives.Drive('D');
    moved.letter = 'F';
    drives.Remove('D');
    drives.Add(moved);
    drives.origins.erase('D');
    drives.origins['F'] = MountNamed("mount 31");
  };
  const auto none = [](ScriptedDriveSystem&) {};
  const std::vector<std::string> data{"/data"};
  const Case cases[] = {
      {"unchanged", none, "mount 31", "open", data, data},
      {"another letter", moveDToF, "mount 31", "open", data, data},
      {"gone", [](ScriptedDriveSystem& drives) { drives.Remove('D'); }, "mount 31", "open", {}, {}},
      {"another mount in its place",
       [](ScriptedDriveSystem& drives) { drives.origins['D'].identity = "mount 40"; },
       "mount 31",
       "open",
       {},
       {}},
      {"unreachable",
       [](ScriptedDriveSystem& drives) { drives.Drive('D').reachCode = kBadNetPath; },
       "mount 31",
       "open",
       {},
       {}},
      {"folder gone",
       [](ScriptedDriveSystem& drives) { drives.Drive('D').rootFolder.clear(); },
       "mount 31",
       "open",
       {},
       {}},
      {"unknown token", none, "mount 99", "open", {}, {}},
      {"no token", none, "", "open", {}, {}},
      {"unknown action", none, "mount 31", "default", {}, data},
  };
  for (const Case& c : cases) {
    ScriptedMachine machine;
    AddUsualDrives(machine.drives);
    machine.drives.Drive('D').rootFolder = "/data";
    machine.drives.origins['D'] = MountNamed("mount 31");
    TForm1 window(machine.services);
    window.Timer_Refresh->Stop();
    c.change(machine.drives);
    window.RefreshData();
    machine.notifier.Choose(c.token, c.key);
    machine.notifier.Choose(c.token, "what-fills");
    QCoreApplication::processEvents();
    EXPECT_EQ(machine.fileManager.opened, c.opened) << c.what;
    EXPECT_EQ(machine.usageScanner.started, c.scanned) << c.what;
  }
}

// Six hours of D: filling 1 GiB an hour with 4 GiB left: the forecast's notification has the actions.
TEST_F(NotificationActionsTest, TheForecastNotificationOffersTheSameActions) {
  scripted.drives.Drive('D').freeBytes = 4 * kGiB;
  Form1().RefreshData();
  const std::int64_t now = 1'800'000'000;
  for (int minute = 360; minute > 0; minute -= 5) {
    scripted.history.now = now - minute * 60;
    const auto available = static_cast<std::uint64_t>(4 * kGiB + minute * kGiB / 60);
    const DriveSpace space{"mount: on /data", static_cast<std::uint64_t>(100 * kGiB), available};
    scripted.history.Record(std::span<const DriveSpace>(&space, 1));
  }
  // The forecast said "within a day" an hour before already: told only after a whole hour of it.
  scripted.history.now = now - 3600;
  Form1().RecordHistorySample();
  scripted.history.now = now;
  scripted.notifier.sent.clear();
  Form1().RecordHistorySample();
  ASSERT_EQ(scripted.notifier.sent.size(), 1u);
  const DesktopNotification& told = scripted.notifier.sent[0];
  EXPECT_EQ(told.summary, "D: will be full in about 4 hours");
  EXPECT_EQ(told.token, "mount 31");
  EXPECT_EQ(ActionKeys(told), (Keys{"what-fills", "open"}));
  scripted.notifier.Choose(told.token, "open");
  EXPECT_EQ(scripted.fileManager.opened, std::vector<std::string>{"/data"});
}

}  // namespace
}  // namespace quarvelin::testing
