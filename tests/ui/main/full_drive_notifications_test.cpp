// The window tells the desktop when a listed drive fills up to the warning level: once after
// start-up, once per crossing of the level, after a slider move once the slider has stopped, never
// for drives that cannot be reached or measured or that the list leaves out.
#include <string>
#include <utility>
#include <vector>

#include "created_window_fixture.h"

namespace quarvelin::testing {
namespace {

using Told = std::vector<std::string>;

class FullDriveNotificationsTest : public CreatedWindowTest {
 protected:
  // Gives a scripted drive the whole share in use.
  void SetUsed(char letter, int percent) {
    ScriptedDrive& drive = scripted.drives.Drive(letter);
    drive.freeBytes = *drive.totalBytes * (100 - percent) / 100;
  }
  void Tick() { form->Timer_RefreshTimer(form->Timer_Refresh); }
  Told TakeTold() { return scripted.notifier.TakeSummaries(); }
  // Shown, and painted for the first time: what waited for the paint goes out.
  void CreateAndShow() {
    Create();
    Show();
    form->CompleteCreation();
  }
};

TEST_F(FullDriveNotificationsTest, DriveAboveTheStoredLevelAtStartUpIsToldOnce) {
  StoreSettings("Warning Level=75\n");  // C: is 75 % full, D: 25 %, E: 50 %
  Create();
  Show();
  EXPECT_TRUE(scripted.notifier.sent.empty()) << "the desktop's bus is reached after the first paint";
  form->CompleteCreation();
  ASSERT_EQ(scripted.notifier.sent.size(), 1u);
  const DesktopNotification& told = scripted.notifier.sent[0];
  EXPECT_EQ(told.summary, "C: (SYSTEM) is 75 % full");
  EXPECT_EQ(told.body, "10 240 MB free");
  EXPECT_EQ(told.urgency, NotificationUrgency::kNormal);
  scripted.notifier.sent.clear();

  Tick();
  Tick();
  EXPECT_EQ(TakeTold(), Told{}) << "a drive that stays above the level is not told again";
}

TEST_F(FullDriveNotificationsTest, DriveCrossingTheLevelAndBackIsToldOncePerCrossing) {
  CreateAndShow();  // level 90
  const std::pair<int, Told> passes[] = {
      {89, {}},
      {90, {"C: (SYSTEM) is 90 % full"}},
      {89, {}},  // one point below: wobbling around the level stays quiet
      {90, {}},
      {88, {}},
      {92, {"C: (SYSTEM) is 92 % full"}},
      {99, {}},
  };
  for (const auto& [used, told] : passes) {
    SetUsed('C', used);
    Tick();
    EXPECT_EQ(TakeTold(), told) << used << " %";
  }
  SetUsed('C', 80);
  Tick();
  SetUsed('C', 99);
  Tick();
  ASSERT_EQ(scripted.notifier.sent.size(), 1u);
  EXPECT_EQ(scripted.notifier.sent[0].urgency, NotificationUrgency::kCritical);
  EXPECT_EQ(scripted.notifier.sent[0].body, "409 MB free");
}

TEST_F(FullDriveNotificationsTest, SliderMovesAreJudgedOnceTheSliderHasStopped) {
  CreateAndShow();  // level 90; C: 75 %, D: 25 %, E: 50 %
  Slider& level = *form->TrackBar2;
  for (int position : {85, 80, 75, 70}) level.SetPosition(position);  // each refreshes the list
  EXPECT_EQ(TakeTold(), Told{}) << "nothing while the slider moves";
  Tick();
  EXPECT_EQ(TakeTold(), Told{"C: (SYSTEM) is 75 % full"});

  // A key press moves the slider and its release repeats the position: judged at the release.
  KeyClick(&level, Qt::Key_End);
  ASSERT_EQ(level.Position(), 100);
  EXPECT_EQ(TakeTold(), Told{}) << "C: is below the new level and may be told again";
  KeyClick(&level, Qt::Key_Home);
  ASSERT_EQ(level.Position(), 20);
  EXPECT_EQ(TakeTold(), (Told{"C: (SYSTEM) is 75 % full", "D: is 25 % full", "E: (share) is 50 % full"}));
  Tick();
  EXPECT_EQ(TakeTold(), Told{});
}

TEST_F(FullDriveNotificationsTest, UnreachableUnmeasuredAndUnlistedDrivesAreNotTold) {
  scripted.drives.Add({'F', kDriveFixed, kEntryFound, std::nullopt, std::nullopt, "", "ext4", 6});
  scripted.drives.Add({'H', kDriveRemote, kBadNetPath, 0, 0, "", "", 0});
  scripted.drives.Add({'I', kDriveCdRom, kEntryFound, 600 * kMiB, 0, "CD", "iso9660", 3});
  scripted.drives.Add({'J', kDriveRemovable, kEntryFound, 8 * kGiB, 0, "STICK", "vfat", 4});
  SetUsed('C', 95);
  CreateAndShow();
  EXPECT_EQ(TakeTold(), Told{"C: (SYSTEM) is 95 % full"});

  ScriptedDrive& c = scripted.drives.Drive('C');
  c.reachCode = kBadNetPath;
  Tick();
  c.reachCode = kEntryFound;
  Tick();
  EXPECT_EQ(TakeTold(), Told{}) << "back from unreachable, still above the level: nothing new";

  c.reachCode = kBadNetPath;
  Tick();
  c.reachCode = kEntryFound;
  SetUsed('C', 80);
  Tick();
  SetUsed('C', 95);
  Tick();
  EXPECT_EQ(TakeTold(), Told{"C: (SYSTEM) is 95 % full"}) << "it had fallen below the level meanwhile";
}

}  // namespace
}  // namespace quarvelin::testing
