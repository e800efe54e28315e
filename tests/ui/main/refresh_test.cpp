// The drive list refresh on a scripted drive table: rows rewritten in place or rebuilt when the
// drives differ, drives without a letter, icons by drive kind, FixedTotals over fixed drives only, the TOTAL row and
// its hint, the first refresh, the totals mode, the window height and repaints.
#include <QCoreApplication>
#include <functional>
#include <vector>

#include "main_window_fixture.h"
#include "ui/controls/handler_guard.h"

namespace quarvelin::testing {
namespace {

using RefreshTest = MainWindowTest;

// Rows come in letter order, and a size of zero is left blank, as with the free space of G:. H: is
// a network drive like E:, but being unreachable it gets picture 1 instead of 2 and no sizes.
TEST_F(RefreshTest, RowsShowDriveLabelSizesAndThePictureOfTheirKind) {
  scripted.drives.Add({'F', kDriveRamDisk, kEntryFound, 512 * kMiB, 512 * kMiB, "", "tmpfs", 1});
  scripted.drives.Add({'G', kDriveUnknown, kEntryFound, 1 * kMiB, 0, "overlay", "overlay", 2});
  scripted.drives.Add({'H', kDriveRemote, kBadNetPath, 0, 0, "", "", 0});
  scripted.drives.Add({'I', kDriveCdRom, kEntryFound, 600 * kMiB, 0, "CD", "iso9660", 3});
  scripted.drives.Add({'J', kDriveRemovable, kEntryFound, 8 * kGiB, 1 * kGiB, "STICK", "vfat", 4});
  Form1().RefreshData();

  ASSERT_EQ(Drives().RowCount(), 6) << "CD-ROM and removable drives are left out";
  const QString rows[] = {"C: (SYSTEM)|40 960 MB|10 240 MB", "D:|102 400 MB|76 800 MB",
                          "E: (share)|2 048 MB|1 024 MB",    "F:|512 MB|512 MB",
                          "G: (overlay)|1 024 KB|",          "H:||"};
  const int icons[] = {1, 1, 2, 4, 1, 1};
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(Row(row), rows[row]) << row;
    EXPECT_EQ(Drives().IconIndex(row), icons[row]) << row;
  }
}

// F: claims more free space than its size and G: less than none. Their rows stay in the list with
// blank sizes, and the totals must be the same with the two drives as without them.
TEST_F(RefreshTest, SizesNoFileSystemCanHaveShowAsNotMeasurableAndAreNotSummed) {
  scripted.drives.Add({'F', kDriveFixed, kEntryFound, 1 * kGiB, 2 * kGiB, "MORE", "ext4", 1});
  scripted.drives.Add({'G', kDriveFixed, kEntryFound, 1 * kGiB, -5 * kGiB, "BELOW", "ext4", 2});
  Form1().RefreshData();
  // Kept as a copy, since the pass below computes the totals again and the two results are
  // compared.
  const FixedTotals withAbsurd = Form1().Totals();
  EXPECT_EQ(Row(3), QStringLiteral("F: (MORE)||"));
  EXPECT_EQ(Row(4), QStringLiteral("G: (BELOW)||"));

  scripted.drives.Remove('F');
  scripted.drives.Remove('G');
  Form1().RefreshData();
  EXPECT_EQ(withAbsurd.totalKB, Form1().Totals().totalKB);
  EXPECT_EQ(withAbsurd.freeKB, Form1().Totals().freeKB);
}

// The message comes through the event loop, which is why processEvents() runs before the check.
// Three failing passes give one message; a pass that succeeds resets this, so the next failure is
// told again. The rows stay listed throughout.
TEST_F(RefreshTest, DrivesThatCannotBeMeasuredAtAllAreToldOnceInTheErrorBox) {
  std::vector<QString> shown;
  SetErrorBoxSink([&](const QString& message) { shown.push_back(message); });
  const QString message = QStringLiteral("The drives cannot be measured: cannot start the probe helper /x: gone");
  scripted.drives.measuringFailure = "cannot start the probe helper /x: gone";
  for (int pass = 0; pass < 3; ++pass) Form1().RefreshData();
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, std::vector<QString>{message}) << "once, after the pass, not every pass";
  EXPECT_EQ(Drives().RowCount(), 3) << "the window goes on";

  scripted.drives.measuringFailure.clear();
  Form1().RefreshData();
  scripted.drives.measuringFailure = "cannot start the probe helper /x: gone";
  Form1().RefreshData();
  QCoreApplication::processEvents();
  // The sink refers to the local vector, so it must be taken away before the test returns.
  SetErrorBoxSink(nullptr);
  EXPECT_EQ(shown, (std::vector<QString>{message, message})) << "told again after it had recovered";
}

// With the same drives, the pass writes new texts into the existing items, which keeps the
// selection. A fourth drive makes it build the rows anew, which loses the selection, and the first
// row is selected in its place.
TEST_F(RefreshTest, SameNumberOfDrivesRewritesRowsInPlaceAnotherNumberRebuilds) {
  Form1().RefreshData();
  ASSERT_EQ(Drives().RowCount(), 3);
  // Serves for comparing addresses while the rows stay. It must not be dereferenced after a
  // rebuild, which replaces the items.
  QTreeWidgetItem* const firstItem = Drives().topLevelItem(0);
  Drives().SetSelected(2, true);

  scripted.drives.Drive('D').freeBytes = 50 * kGiB;
  Form1().RefreshData();
  EXPECT_EQ(Drives().topLevelItem(0), firstItem) << "rows stay";
  EXPECT_EQ(Row(1), QStringLiteral("D:|102 400 MB|51 200 MB"));
  EXPECT_EQ(Drives().SelectedRow(), 2) << "the selection stays";

  scripted.drives.Add({'F', kDriveFixed, kEntryFound, 1 * kGiB, 1 * kGiB, "NEW", "ext4", 9});
  Form1().RefreshData();
  ASSERT_EQ(Drives().RowCount(), 4);
  EXPECT_EQ(Row(3), QStringLiteral("F: (NEW)|1 024 MB|1 024 MB"));
  EXPECT_EQ(Drives().SelectedRow(), 0) << "a rebuild loses the selection; the first row is chosen";

  scripted.drives.Remove('D');
  scripted.drives.Remove('F');
  Form1().RefreshData();
  ASSERT_EQ(Drives().RowCount(), 2);
  EXPECT_EQ(Drives().Caption(1), QStringLiteral("E: (share)"));
}

// Rows follow their drives, not their positions: one drive gone and another come in the same pass,
// with the count unchanged, rebuilds the list, and the pane follows the selected row's drive.
TEST_F(RefreshTest, ADriveGoneAndAnotherComeInOnePassRebuildsTheRowsAndThePaneFollowsThem) {
  Form1().RefreshData();
  Drives().SetSelected(1, true);
  Form1().RefreshData();
  EXPECT_EQ(Form1().Label11->accessibleName(), QStringLiteral("D: - Fixed"));

  // One drive leaves and one arrives, so the count stays at 3 and a comparison of counts alone
  // would miss the change. Without a rebuild, E: and F: would be written into rows that belonged
  // to D: and E:.
  scripted.drives.Remove('D');
  scripted.drives.Add({'F', kDriveRamDisk, kEntryFound, 1 * kGiB, 1 * kGiB, "", "tmpfs", 9});
  Form1().RefreshData();
  ASSERT_EQ(Drives().RowCount(), 3);
  EXPECT_EQ(Row(0), QStringLiteral("C: (SYSTEM)|40 960 MB|10 240 MB"));
  EXPECT_EQ(Row(1), QStringLiteral("E: (share)|2 048 MB|1 024 MB"));
  EXPECT_EQ(Row(2), QStringLiteral("F:|1 024 MB|1 024 MB"));
  ASSERT_NE(Form1().SelectedDrive(), nullptr);
  // The test does not fix which row is selected after the rebuild. It requires that the selected
  // drive, the row and the heading agree on the same one.
  EXPECT_EQ(Form1().SelectedDrive()->drive, Drives().Caption(Drives().SelectedRow()).left(2).toStdString());
  EXPECT_TRUE(Form1().Label11->accessibleName().startsWith(Drives().Caption(Drives().SelectedRow())));
}

// Mounts after Z: have no letter: they come last, named by their mount point, and are summed by
// the same rule as every other drive.
TEST_F(RefreshTest, DrivesWithoutALetterComeLastByTheirMountPoint) {
  // A drive without a letter has its own record and list in the scripted system. Its mount point
  // stands in the row and heading where others have their letter.
  UnletteredDrive beyond;
  beyond.rootFolder = "/mnt/disk30";
  beyond.type = kDriveFixed;
  beyond.totalBytes = 2 * kGiB;
  beyond.freeBytesForCaller = 1 * kGiB;
  beyond.volume = VolumeInformation{"/mnt/disk30", "ext4", 30, 0};
  beyond.origin.identity = "930";
  scripted.drives.unlettered.push_back(beyond);
  Form1().RefreshData();
  ASSERT_EQ(Drives().RowCount(), 4);
  EXPECT_EQ(Row(3), QStringLiteral("/mnt/disk30|2 048 MB|1 024 MB"));
  // 40 GB of C:, 100 GB of D: and 2 GB of this fixed drive; the network drive E: does not count.
  EXPECT_EQ(Form1().Totals().totalKB, 142 * kGiB / 1024);

  Drives().SetSelected(3, true);
  Form1().RefreshData();
  EXPECT_EQ(Form1().Label11->accessibleName(), QStringLiteral("/mnt/disk30 - Fixed"));
  ASSERT_NE(Form1().SelectedDrive(), nullptr);
  EXPECT_EQ(Form1().SelectedDrive()->mountPoint, "/mnt/disk30");
}

// Neither added drive changes the sums: C: and D: give 140 GB in all, 85 GB free and 55 GB used.
// The fields are in KB while the row and hint show MB, so 140 * 1024 = 143 360.
TEST_F(RefreshTest, FixedTotalsCountOnlyReachableFixedDrivesAndFillTheTotalRowAndItsHint) {
  scripted.drives.Add({'F', kDriveFixed, kBadNetPath, 0, 0, "", "", 0});  // arrives as "-3"
  scripted.drives.Add({'G', kDriveFixed, kEntryFound, 0, 0, "", "", 0});  // cannot be measured
  Form1().RefreshData();

  const FixedTotals& totals = Form1().Totals();
  EXPECT_EQ(totals.totalKB, 140 * kGiB / 1024);
  EXPECT_EQ(totals.freeKB, 85 * kGiB / 1024);
  EXPECT_EQ(totals.usedKB, 55 * kGiB / 1024);
  EXPECT_EQ(totals.utilizationPercent, 39);  // 55 / 140 = 39.3 %
  EXPECT_EQ(Totals().SubItem(0, 0), QStringLiteral("143 360 MB"));
  EXPECT_EQ(Totals().SubItem(0, 1), QStringLiteral("87 040 MB"));
  EXPECT_EQ(Totals().Hint(), QStringLiteral("Total Space: 143 360 MB, Total Free: 87 040 MB, Total Used: 56 320 MB"));
  EXPECT_EQ(Row(3), QStringLiteral("F:||"));
  EXPECT_EQ(Drives().IconIndex(3), 1);
}

// Only the network drive is left, so the total is 0. The percentage must come out as 0 here too,
// although there is nothing to divide by.
TEST_F(RefreshTest, WithoutFixedDrivesTheTotalsAreZero) {
  scripted.drives.Remove('C');
  scripted.drives.Remove('D');
  Form1().RefreshData();
  EXPECT_EQ(Totals().SubItem(0, 0), QStringLiteral("0 MB"));
  EXPECT_EQ(Totals().SubItem(0, 1), QStringLiteral("0 MB"));
  EXPECT_EQ(Totals().Hint(), QStringLiteral("Total Space: 0 MB, Total Free: 0 MB, Total Used: 0 MB"));
  EXPECT_EQ(Form1().Totals().utilizationPercent, 0);
}

TEST_F(RefreshTest, FirstRefreshSelectsTheFirstDriveAndSetsThePeriodToTheSlidersPosition) {
  Form1().Flags().firstRefresh = true;
  Form1().TrackBar1->SetPosition(5000);
  // Set after the slider has been moved and to a different value, so the 5000 found after the pass
  // shows that the pass itself took over the slider's position.
  Form1().Timer_Refresh->SetInterval(500);
  RefreshNow(Form1());
  EXPECT_FALSE(Form1().Flags().firstRefresh);
  EXPECT_EQ(Form1().Timer_Refresh->Interval(), 5000);
  EXPECT_TRUE(Form1().Timer_Refresh->Enabled());
  EXPECT_EQ(Drives().SelectedRow(), 0);

  // Later passes leave the period alone.
  Form1().Timer_Refresh->SetInterval(7000);
  RefreshNow(Form1());
  EXPECT_EQ(Form1().Timer_Refresh->Interval(), 7000);
}

// With no drive to select, the pass leaves the heading at its initial text and the flag set, so
// the first-refresh steps remain for a later pass that does find drives. The total row is filled
// even so.
TEST_F(RefreshTest, APassWithoutDrivesKeepsFirstRefreshAndThePanel) {
  ScriptedMachine empty;
  TForm1 window(empty.services);
  window.Timer1->Stop();
  window.Flags().firstRefresh = true;
  window.RefreshData();
  EXPECT_TRUE(window.Flags().firstRefresh);
  EXPECT_EQ(window.Label11->text(), QStringLiteral("C: [VOLUME]"));
  EXPECT_EQ(window.ListView2->SubItem(0, 0), QStringLiteral("0 MB"));
}

// A drive table that tells when a pass reads it.
struct ProbedDrives : ScriptedDriveSystem {
  std::function<void()> onRead;
  std::uint32_t LogicalDrives() override {
    // An empty std::function throws when called, and reads can happen before a test has set the
    // callback.
    if (onRead) onRead();
    return ScriptedDriveSystem::LogicalDrives();
  }
};

TEST_F(RefreshTest, RefreshNowPausesTheTimerAndStartsAFullPeriodAfterThePass) {
  ProbedDrives probed;
  AddUsualDrives(probed);
  // Takes its drives from the probe and its other parts from the fixture's machine. Both must
  // outlive the window, so the probe is declared before it.
  Machine machine{probed,           scripted.registry, scripted.version, scripted.system,
                  scripted.windows, scripted.media,    scripted.files,   scripted.files};
  TForm1 window(machine);
  window.Timer1->Stop();
  std::vector<bool> runningDuringPass;
  // Set after the window is built, so reads made during creation are not recorded. Each read adds
  // one entry, so the vector's length also counts the passes.
  probed.onRead = [&] { runningDuringPass.push_back(window.Timer_Refresh->Enabled()); };
  const int started = window.Timer_Refresh->StartCount();

  RefreshNow(window);
  EXPECT_EQ(runningDuringPass, std::vector<bool>{false});
  EXPECT_TRUE(window.Timer_Refresh->Enabled());
  EXPECT_EQ(window.Timer_Refresh->StartCount(), started + 1) << "a full period counts from the end of the pass";

  // Showing the window runs a pass without touching the timer.
  window.show();
  ASSERT_TRUE(WaitForExposed(window));
  // The second entry is true because the pass run on showing leaves the refresh timer running,
  // unlike RefreshNow.
  EXPECT_EQ(runningDuringPass, (std::vector<bool>{false, true}));
}

TEST_F(RefreshTest, TimerTickRunsAPass) {
  Form1().Flags().firstRefresh = false;  // the first pass would set the refresh period
  Form1().Timer_Refresh->SetInterval(1);
  Form1().Timer_Refresh->Start();
  ASSERT_TRUE(WaitFor([&] { return Drives().RowCount() == 3; }));
  const int reads = scripted.drives.maskReads;
  // More than two further reads are required, so one tick is not enough: the timer has to go on
  // firing after a pass.
  ASSERT_TRUE(WaitFor([&] { return scripted.drives.maskReads > reads + 2; }));
}

TEST_F(RefreshTest, ClientHeightFollowsDetailsShownOnlyWhileTheSlideTimerIsStopped) {
  Form1().Flags().detailsShown = true;
  Form1().RefreshData();
  EXPECT_EQ(Form1().ClientHeight(), 304);
  Form1().Flags().detailsShown = false;
  Form1().RefreshData();
  EXPECT_EQ(Form1().ClientHeight(), 168);

  Form1().SetClientHeight(200);  // a slide under way
  // The running slide timer is what makes the pass leave the height alone: detailsShown asks for
  // 304, but 200 stays. No events are processed before Stop(), so no tick moves the height
  // meanwhile.
  Form1().Timer1->Start();
  Form1().Flags().detailsShown = true;
  Form1().RefreshData();
  EXPECT_EQ(Form1().ClientHeight(), 200);
  Form1().Timer1->Stop();
}

// The totals mode is held in the selection of the total row. A click on either list runs a pass at
// once, so the checks need no RefreshData() after it. Arrow keys and a rebuild of the rows must
// not end the mode; a click in the drive list does.
TEST_F(RefreshTest, ClickOnTheTotalRowEntersTheTotalsModeAClickInTheDriveListLeavesIt) {
  ShowWindow();  // the first pass runs on showing
  Form1().Flags().detailsShown = true;
  Form1().RefreshData();
  ASSERT_EQ(Drives().SelectedRow(), 0);

  ClickRow(Totals(), 0);
  EXPECT_TRUE(Totals().Selected(0));
  EXPECT_EQ(Drives().SelectedCount(), 0) << "the pass deselects every drive row";
  EXPECT_EQ(Form1().Label11->text(), QStringLiteral("ALL FIXED DRIVES"));

  // Keys in the drive list keep the totals mode.
  Drives().setFocus();
  KeyClick(&Drives(), Qt::Key_Down);
  EXPECT_TRUE(Totals().Selected(0));
  EXPECT_EQ(Drives().SelectedCount(), 0);
  EXPECT_EQ(Form1().Label11->text(), QStringLiteral("ALL FIXED DRIVES"));

  // A rebuild in the totals mode selects no drive row.
  scripted.drives.Add({'F', kDriveFixed, kEntryFound, 1 * kGiB, 1 * kGiB, "", "ext4", 9});
  RefreshNow(Form1());
  EXPECT_EQ(Drives().RowCount(), 4);
  EXPECT_EQ(Drives().SelectedCount(), 0);
  EXPECT_TRUE(Totals().Selected(0));

  ClickRow(Drives(), 1);
  EXPECT_FALSE(Totals().Selected(0));
  EXPECT_EQ(Drives().SelectedRow(), 1);
  EXPECT_EQ(Form1().Label11->text(), QStringLiteral("D: - Fixed"));
}

// A click in the empty area below the rows still counts as a click in the drive list, so it ends
// the totals mode. As it selects no row, the pass falls back to the first drive, and the panel
// shows C:.
TEST_F(RefreshTest, AClickThatLeavesNoDriveRowSelectedShowsTheFirst) {
  ShowWindow();
  Form1().Flags().detailsShown = true;
  Form1().RefreshData();
  ClickRow(Totals(), 0);
  ASSERT_TRUE(Totals().Selected(0));
  MouseClick(Drives().viewport(), QPoint(30, Drives().viewport()->height() - 4));  // below the rows
  EXPECT_FALSE(Totals().Selected(0));
  EXPECT_EQ(Drives().SelectedRow(), 0);
  EXPECT_EQ(Form1().Label11->text(), QStringLiteral("C: (SYSTEM) - Fixed"));
}

TEST_F(RefreshTest, EachListRepaintsOncePerChangedPassAndAnUnchangedPassRepaintsNothing) {
  Form1().Flags().detailsShown = true;
  ShowWindow();
  Form1().RefreshData();
  // Lets the paints from showing the window and the first pass run out before the counters are
  // attached; otherwise they would be counted against the unchanged pass.
  Wait(50);
  PaintCounter drivePaints(Drives().viewport());
  PaintCounter totalPaints(Totals().viewport());
  PaintCounter headingPaints(Form1().Label11);
  PaintCounter gaugePaints(Form1().Gauge1);
  PaintCounter windowPaints(Form1().Client());

  Form1().RefreshData();
  Wait(50);
  EXPECT_EQ(drivePaints.count, 0);
  EXPECT_EQ(totalPaints.count, 0);
  EXPECT_EQ(headingPaints.count, 0);
  EXPECT_EQ(gaugePaints.count, 0);
  EXPECT_EQ(windowPaints.count, 0);

  // The same, in the totals mode.
  Totals().SetSelected(0, true);
  Form1().RefreshData();
  Wait(50);
  // Going over to the totals repaints the lists and heading, so the counts start again from zero
  // before the unchanged pass is measured.
  drivePaints.count = totalPaints.count = headingPaints.count = 0;
  Form1().RefreshData();
  Wait(50);
  EXPECT_EQ(drivePaints.count + totalPaints.count + headingPaints.count, 0);

  // Two rows change in one pass, and so does the free total, from 85 to 79 GB. Each list must
  // still repaint once, not once per changed row.
  scripted.drives.Drive('C').freeBytes = 9 * kGiB;
  scripted.drives.Drive('D').freeBytes = 70 * kGiB;
  Form1().RefreshData();
  Wait(50);
  EXPECT_EQ(drivePaints.count, 1);
  EXPECT_EQ(totalPaints.count, 1);
}

}  // namespace
}  // namespace quarvelin::testing
