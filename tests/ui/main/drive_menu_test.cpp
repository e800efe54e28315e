// What the user does with one drive: the context menu's entries for the selected drive, what fills
// it, its own warning level (gauge, notification, pane hint), hiding it, and the history's
// forecast and notification, on a scripted machine.
#include <QApplication>
#include <QTimer>

#include "main_window_fixture.h"
#include "ui/controls/check_box.h"
#include "ui/controls/slider.h"
#include "ui/drive_level/drive_level_dialog.h"

namespace quarvelin::testing {
namespace {

class DriveMenuTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    scripted.drives.Drive('C').rootFolder = "/";
    scripted.drives.Drive('D').rootFolder = "/data";
    scripted.drives.Drive('E').rootFolder = "/mnt/share";
  }
  void Select(int row) {
    ListView1().SetSelected(row, true);
    Form1().RefreshData();
    Form1().EnableDriveEntries();
  }
  ReportList& ListView1() { return *Form1().ListView1; }
  QColor GaugeColour() { return Form1().Gauge1->Color(); }
};

TEST_F(DriveMenuTest, EntriesAnswerForTheSelectedDriveAndNoneForTheTotalRowOrAnUnreachableDrive) {
  scripted.drives.Add({'F', kDriveRemote, kBadNetPath});
  scripted.drives.Drive('F').rootFolder = "/mnt/gone";
  Form1().RefreshData();
  Select(0);
  for (MenuEntry* entry : {Form1().OpenDrive1, Form1().WhatFills1, Form1().WhatFills2, Form1().DriveHistory2,
                           Form1().DriveLevel1, Form1().HideDrive1})
    EXPECT_TRUE(entry->isEnabled()) << entry->objectName().toStdString();

  Select(3);  // F:, unreachable: neither opened nor scanned
  EXPECT_FALSE(Form1().OpenDrive1->isEnabled());
  EXPECT_FALSE(Form1().WhatFills2->isEnabled());
  EXPECT_TRUE(Form1().DriveLevel1->isEnabled());

  Form1().ListView2->SetSelected(0, true);  // the TOTAL row
  Form1().RefreshData();
  Form1().EnableDriveEntries();
  EXPECT_EQ(Form1().SelectedDrive(), nullptr);
  for (MenuEntry* entry : {Form1().OpenDrive1, Form1().WhatFills1, Form1().DriveHistory1, Form1().DriveLevel1})
    EXPECT_FALSE(entry->isEnabled()) << entry->objectName().toStdString();
}

TEST_F(DriveMenuTest, WhatFillsScansTheSelectedDrivesFolderInAWindowNamedAfterIt) {
  Form1().RefreshData();
  Select(1);
  Form1().WhatFills2->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(scripted.usageScanner.started, std::vector<std::string>{"/data"});
  bool found = false;
  for (QWidget* window : QApplication::topLevelWidgets())
    found = found || window->windowTitle() == QStringLiteral("What fills D:");
  EXPECT_TRUE(found);
}

// C: is 75 % full: below the common 90, above a level of 70 of its own, chosen in the dialog.
TEST_F(DriveMenuTest, ADrivesOwnLevelColoursItsGaugeAndTellsTheUserWhenItIsReached) {
  Form1().RefreshData();
  Select(0);
  EXPECT_EQ(GaugeColour(), QColor(0, 0, 128));
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<DriveLevelDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->UseCommonLevel()->SetChecked(false);
    dialog->LevelSlider()->SetPosition(70);
    dialog->accept();
  });
  Form1().DriveLevel1->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(Form1().Preferences().OwnLevel({"", "/"}), 70);
  Form1().RefreshData();
  EXPECT_EQ(GaugeColour(), QColor(255, 0, 0));
  EXPECT_EQ(Form1().Gauge1->toolTip(), QStringLiteral("Warning level of this drive: 70 %"));
  EXPECT_EQ(scripted.notifier.TakeSummaries(), std::vector<std::string>{"C: (SYSTEM) is 75 % full"});

  Select(1);  // D: keeps the common level
  EXPECT_EQ(Form1().Gauge1->toolTip(), QString());
}

TEST_F(DriveMenuTest, AHiddenDriveLeavesTheListAndTheTotalAndComesBackGreyedWhenHiddenDrivesAreShown) {
  Form1().RefreshData();
  const std::int64_t allFixed = Form1().Totals().totalKB;
  Select(1);
  Form1().HideDrive1->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(ListView1().RowCount(), 2);
  EXPECT_EQ(ListView1().Caption(1), QStringLiteral("E: (share)"));
  EXPECT_EQ(Form1().Totals().totalKB, allFixed - 100 * kGiB / 1024);

  Form1().ShowHidden1->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(ListView1().RowCount(), 3);
  EXPECT_TRUE(ListView1().topLevelItem(1)->data(0, Qt::ForegroundRole).isValid()) << "greyed";
  EXPECT_FALSE(ListView1().topLevelItem(0)->data(0, Qt::ForegroundRole).isValid());
  Select(1);
  EXPECT_EQ(Form1().HideDrive1->text(), QStringLiteral("Sho&w This Drive"));
}

// Six hours of D: filling 1 GiB an hour with 4 GiB left: full in about 4 hours, told once.
TEST_F(DriveMenuTest, TheMinuteSampleGivesTheForecastAndTellsOfADriveSoonFull) {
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
  scripted.notifier.TakeSummaries();
  Select(1);
  Form1().RecordHistorySample();
  EXPECT_EQ(Form1().Gauge1->toolTip(), QStringLiteral("At this rate full in about 4 hours"));
  EXPECT_EQ(scripted.notifier.TakeSummaries(), std::vector<std::string>{"D: will be full in about 4 hours"});
  Form1().RecordHistorySample();
  EXPECT_TRUE(scripted.notifier.TakeSummaries().empty()) << "once per crossing";
}

}  // namespace
}  // namespace quarvelin::testing
