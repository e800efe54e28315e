// The details panel: a drive, all fixed drives, a drive that cannot be measured, and the gauge's
// colour against the warning level.
#include <QDir>

#include "main_window_fixture.h"

namespace quarvelin::testing {
namespace {

using PanelTest = MainWindowTest;

// The order is heading, then total, used and free in bytes, the same three in MB or KB, and last
// the file system and serial number. The expected lists below depend on it.
QStringList PanelTexts(TForm1& f) {
  QStringList texts;
  for (Label* label : {f.Label11, f.Label5, f.Label6, f.Label7, f.Label8, f.Label9, f.Label10, f.Label15, f.Label17}) {
    texts << label->text();
  }
  return texts;
}

// The extra 123 KB show that the byte lines are exact while the MB lines drop the fraction: 42 949
// 798 912 bytes still read 40 960 MB. Used is total less free, and 30 of 40 GB give 75 %, below
// the warning level, so the gauge is navy.
TEST_F(PanelTest, SelectedDriveFillsThePanel) {
  scripted.drives.Drive('C').totalBytes = 40 * kGiB + 123 * 1024;
  Form1().RefreshData();  // no row selected: the first one is chosen
  EXPECT_EQ(PanelTexts(Form1()),
            QStringList({"C: (SYSTEM) - Fixed", "42 949 798 912  bytes", "32 212 380 672  bytes",
                         "10 737 418 240  bytes", "40 960 MB", "30 720 MB", "10 240 MB", "ext4", "1234-ABCD"}));
  EXPECT_TRUE(Form1().Label14->isEnabled());
  EXPECT_TRUE(Form1().Label16->isEnabled());
  EXPECT_EQ(Form1().Gauge1->Value(), 75);
  EXPECT_EQ(Form1().Gauge1->Color(), QColor(0, 0, 128));
}

// A total of 1.5 MB appears as 1 536 KB, not as 1 MB. Kinds without a suffix of their own end
// after the label.
TEST_F(PanelTest, HeadingSuffixByDriveKindAndSmallSizesInKb) {
  struct Case {
    int type;
    int reachCode;
    const char* heading;
  };
  const Case cases[] = {{kDriveRemote, kEntryFound, "F: (VOL) - Remote / Network"},
                        {kDriveRamDisk, kEntryFound, "F: (VOL) - RAM Disk"},
                        {kDriveUnknown, kEntryFound, "F: (VOL)"},
                        {kDriveNoRootDir, kEntryFound, "F: (VOL)"}};
  for (const Case& c : cases) {
    scripted.drives.Add({'F', c.type, c.reachCode, 1536 * 1024, 512 * 1024, "VOL", "tmpfs", 0xFFFF0001});
    // The first pass brings F: into the list as row 3, after C:, D: and E:. Only then can it be
    // selected, and the second pass fills the panel from it.
    Form1().RefreshData();
    Drives().SetSelected(3, true);
    Form1().RefreshData();
    EXPECT_EQ(Form1().Label11->text(), QString::fromLatin1(c.heading));
    EXPECT_EQ(Form1().Label8->text(), QStringLiteral("1 536 KB"));
    EXPECT_EQ(Form1().Label9->text(), QStringLiteral("1 024 KB"));
    EXPECT_EQ(Form1().Label10->text(), QStringLiteral("512 KB"));
  }
}

// With nothing free, 100 % used meets the level of 100, so the gauge is red. The panel writes the
// zero out as 0 KB, while the list leaves its free column blank.
TEST_F(PanelTest, FullDriveShowsRedAtEveryLevelAndZeroFreeInKbText) {
  scripted.drives.Drive('C').freeBytes = 0;
  Form1().TrackBar2->SetPosition(100);
  Form1().RefreshData();
  EXPECT_EQ(Form1().Gauge1->Value(), 100);
  EXPECT_EQ(Form1().Gauge1->Color(), QColor(255, 0, 0));
  EXPECT_EQ(Form1().Label7->text(), QStringLiteral("0  bytes"));
  EXPECT_EQ(Form1().Label10->text(), QStringLiteral("0 KB"));
  EXPECT_EQ(Row(0), QStringLiteral("C: (SYSTEM)|40 960 MB|"));
}

// The gauge turns red where the used percentage is equal to or above the level: 75 against 75 is
// red, against 76 navy.
TEST_F(PanelTest, GaugeIsRedAtTheWarningLevelAndNavyOneBelow) {
  // C: is 75 % used.
  struct Case {
    int level;
    QColor colour;
  };
  for (const Case& c : {Case{75, QColor(255, 0, 0)}, Case{76, QColor(0, 0, 128)}, Case{74, QColor(255, 0, 0)},
                        Case{20, QColor(255, 0, 0)}, Case{100, QColor(0, 0, 128)}}) {
    Form1().TrackBar2->SetPosition(c.level);
    Form1().RefreshData();
    EXPECT_EQ(Form1().Gauge1->Value(), 75);
    EXPECT_EQ(Form1().Gauge1->Color(), c.colour) << "level " << c.level;
  }
}

// B: sorts before C:, so it is row 0. C: is shown first because its 75 % against level 50 makes
// the gauge red; if B: then computed a colour from its value of 0, the gauge would turn navy and
// the test would notice.
TEST_F(PanelTest, DriveThatCannotBeMeasuredShowsQuestionMarksAndKeepsTheGaugeColour) {
  scripted.drives.Add({'B', kDriveFixed, kEntryFound, 0, 0, "", "", 0});  // A: and B: are never measured
  Form1().TrackBar2->SetPosition(50);
  Form1().RefreshData();
  ASSERT_EQ(Drives().Caption(1), QStringLiteral("C: (SYSTEM)"));
  Drives().SetSelected(1, true);
  Form1().RefreshData();
  ASSERT_EQ(Form1().Gauge1->Color(), QColor(255, 0, 0));

  Drives().SetSelected(0, true);
  Form1().RefreshData();
  EXPECT_EQ(PanelTexts(Form1()), QStringList({"B: - Fixed", "?  bytes", "?  bytes", "?  bytes", "? MB", "? MB", "? MB",
                                              "Unknown", "Unknown"}));
  EXPECT_EQ(Form1().Gauge1->Value(), 0);
  EXPECT_EQ(Form1().Gauge1->Color(), QColor(255, 0, 0)) << "the colour of the previous fill stays";
  EXPECT_EQ(Row(0), QStringLiteral("B:||"));
}

// The network drive E: is not counted. C: and D: make 140 GB with 11 GB free, so 129 GB are used
// and 129 / 140 = 92.1 shows as 92. That is above the level of 90, yet the totals stay navy; D:
// alone, at 99 %, is red further down.
TEST_F(PanelTest, TotalsFillTheirPanelInMbNavyAtAnyLevelWithTypeAndSerialGreyed) {
  scripted.drives.Drive('D').freeBytes = 1 * kGiB;  // fixed drives 97 % used together
  Form1().TrackBar2->SetPosition(90);
  Totals().SetSelected(0, true);
  Form1().RefreshData();
  EXPECT_EQ(PanelTexts(Form1()),
            QStringList({"ALL FIXED DRIVES", "150 323 855 360  bytes", "138 512 695 296  bytes",
                         "11 811 160 064  bytes", "143 360 MB", "132 096 MB", "11 264 MB", "", ""}));
  EXPECT_EQ(Form1().Gauge1->Value(), 92);
  EXPECT_EQ(Form1().Gauge1->Color(), QColor(0, 0, 128));
  EXPECT_FALSE(Form1().Label14->isEnabled());
  EXPECT_FALSE(Form1().Label16->isEnabled());
  EXPECT_EQ(Drives().SelectedCount(), 0);

  // Back to a drive: the captions are enabled again and type and serial refilled.
  Totals().SetSelected(0, false);
  // The total row is deselected before this, because its selection is what keeps the panel on the
  // totals.
  Drives().SetSelected(1, true);
  Form1().RefreshData();
  EXPECT_TRUE(Form1().Label14->isEnabled());
  EXPECT_TRUE(Form1().Label16->isEnabled());
  EXPECT_EQ(Form1().Label15->text(), QStringLiteral("vfat"));
  EXPECT_EQ(Form1().Label17->text(), QStringLiteral("0A0B-0C0D"));
  EXPECT_EQ(Form1().Gauge1->Color(), QColor(255, 0, 0));
}

// Without D:, the totals consist of C: alone, so both views describe the same 1 500 KB. The drive
// keeps the KB figure; the totals divide by 1024 and drop the fraction, giving 1 MB for the size
// and 0 MB for the 500 KB free.
TEST_F(PanelTest, TotalsBelowTwoMegabytesShowWholeMbWhereADriveShowsKb) {
  scripted.drives.Remove('D');
  scripted.drives.Drive('C').totalBytes = 1500 * 1024;
  scripted.drives.Drive('C').freeBytes = 500 * 1024;
  Form1().RefreshData();
  EXPECT_EQ(Form1().Label8->text(), QStringLiteral("1 500 KB"));
  Totals().SetSelected(0, true);
  Form1().RefreshData();
  EXPECT_EQ(Form1().Label8->text(), QStringLiteral("1 MB"));
  EXPECT_EQ(Form1().Label10->text(), QStringLiteral("0 MB"));
}

TEST_F(PanelTest, ScreenshotWithTheDetailsPaneOpen) {
  // Starts from the closed height, so that the 304 checked below must come from the pass run on
  // showing, which follows detailsShown while Timer1 is stopped.
  Form1().SetClientSize(TForm1::kClientWidth, TForm1::kClosedClientHeight);
  Form1().Flags().detailsShown = true;
  Form1().Flags().firstRefresh = true;
  ShowWindow();
  EXPECT_EQ(Form1().ClientHeight(), 304);
  const QImage shot = Form1().grab().toImage();
  // grab() takes in the whole form, so the point is offset by the position of the client area
  // within it.
  EXPECT_EQ(shot.pixelColor(Form1().Client()->x() + 300, Form1().Client()->y() + 90), QColor(234, 213, 229));
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/artifacts");
  QDir().mkpath(folder);
  // save() returns false when the file cannot be written, so a missing or read-only folder fails
  // the test here.
  EXPECT_TRUE(shot.save(folder + QStringLiteral("/main_window_details.png")));
}

}  // namespace
}  // namespace quarvelin::testing
