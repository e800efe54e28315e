// What a screen reader reads and can do in the main window: each drive row and the TOTAL row in
// full, list cells whose one action is a click, each value with its caption, sliders that move a
// tick per key, and menu entries that answer before their window opens.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QMenu>
#include <string>
#include <utility>
#include <vector>

#include "../sysinfo/modal_helpers.h"
#include "desktop_fixture.h"

namespace quarvelin::testing {
namespace {

// Qt makes the interface at the first query and keeps it with the object, so callers hold a
// reference, free nothing and must not use it after the object is gone.
QAccessibleInterface& Accessible(QObject* object) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
  EXPECT_NE(accessible, nullptr);
  return *accessible;
}

// Rows and columns count data cells only, without the header row: Cell(list, 0, 0) is the same
// cell as child 3 of a three-column list.
QAccessibleInterface& Cell(ReportList* list, int row, int column) {
  QAccessibleTableInterface* table = Accessible(list).tableInterface();
  EXPECT_NE(table, nullptr);
  QAccessibleInterface* cell = table->cellAt(row, column);
  EXPECT_NE(cell, nullptr) << row << "," << column;
  return *cell;
}

QString Name(QAccessibleInterface& accessible) { return accessible.text(QAccessible::Name); }

class ScreenReaderTest : public DesktopTest {};

// Compares what is read with what is seen. The first cell's name is the whole row in words, while
// the texts the list itself gives stay short; the table's child numbering is checked at the end.
TEST_F(ScreenReaderTest, EachRowIsReadInFullWhileTheVisibleTextsStayAsTheyAre) {
  // These five join the C, D and E of the usual drives, and each takes another way through the
  // reading: no free space, no sizes at all, an unreachable share, an unknown type and a missing
  // folder.
  scripted.drives.Add({'F', kDriveRamDisk, kEntryFound, 1 * kGiB, 0, "scratch", "tmpfs", 1});  // full
  scripted.drives.Add({'G', kDriveFixed, kEntryFound, std::nullopt, std::nullopt, "", "", 0});
  scripted.drives.Add({'H', kDriveRemote, kBadNetPath, 1 * kGiB, 1 * kGiB, "", "nfs4", 0});
  scripted.drives.Add({'I', kDriveUnknown, kEntryFound, 10 * kGiB, 5 * kGiB, "", "fuse.x", 0});
  scripted.drives.Add({'J', kDriveNoRootDir, kEntryFound, 1 * kGiB, 1 * kGiB, "", "ext4", 0});
  Start();
  ShowMainWindowOpen();
  ReportList* drives = Form1().ListView1;
  // The state goes before the sizes: H and J both have 1 GiB total and free, yet they are read as
  // not reachable and folder missing, with no numbers. G lacks its sizes and says so. For C, 10
  // 240 of 40 960 MB free gives 75 % used.
  const std::vector<std::string> readings = {
      "C: (SYSTEM), Fixed, 40 960 MB total, 10 240 MB free, 75 % used",
      "D:, Fixed, 102 400 MB total, 76 800 MB free, 25 % used",
      "E: (share), Network, 2 048 MB total, 1 024 MB free, 50 % used",
      "F: (scratch), RAM Disk, 1 024 MB total, 0 KB free, 100 % used",
      "G:, Fixed, size unknown",
      "H:, Network, not reachable",
      "I:, Unknown, 10 240 MB total, 5 120 MB free, 50 % used",
      "J:, folder missing",
  };
  // An assertion that stops the test, because the loop below takes a reading for each row the list
  // has and would run past the vector's end if there were more rows.
  ASSERT_EQ(drives->RowCount(), static_cast<int>(readings.size()));
  for (int row = 0; row < drives->RowCount(); ++row) {
    const QString reading = QString::fromStdString(readings[static_cast<std::size_t>(row)]);
    EXPECT_EQ(Name(Cell(drives, row, 0)), reading);
    // The other columns are named by their own visible text and give the row's reading as their
    // description. Sub-items are counted from the column after the caption, so column 1 shows
    // sub-item 0.
    for (int column = 1; column < 3; ++column) {
      EXPECT_EQ(Name(Cell(drives, row, column)), drives->SubItem(row, column - 1)) << row;
      EXPECT_EQ(Cell(drives, row, column).text(QAccessible::Description), reading) << row;
    }
    EXPECT_EQ(Cell(drives, row, 0).role(), QAccessible::Cell);
  }
  EXPECT_EQ(drives->Caption(0), QStringLiteral("C: (SYSTEM)"));
  // F is row 3 and its free space sub-item 1. The empty cell and the spoken "0 KB free" differ on
  // purpose: an empty name alone would not tell a listener that the drive is full.
  EXPECT_EQ(drives->SubItem(3, 1), QString()) << "a full drive's free cell stays empty";

  ReportList* totals = Form1().ListView2;
  // Only the fixed drives with known sizes count, C and D: 40 960 + 102 400 = 143 360 MB total and
  // 10 240 + 76 800 = 87 040 MB free. That leaves 56 320 MB used, 39 % of the total. G is fixed
  // too but has no sizes to add.
  EXPECT_EQ(Name(Cell(totals, 0, 0)),
            QStringLiteral("Total of all fixed drives, 143 360 MB total, 87 040 MB free, 39 % used"));
  EXPECT_EQ(Name(Cell(totals, 0, 1)), QStringLiteral("143 360 MB"));
  EXPECT_EQ(totals->Caption(0), QStringLiteral("     TOTAL"));

  // The column headers come first, as Qt's views number the cells in their events.
  QAccessibleInterface& list = Accessible(drives);
  EXPECT_EQ(list.role(), QAccessible::Table);
  // Eight rows and the header row, three cells each, make 27 children. A data cell's number is
  // (row + 1) * 3 + column, so child 3 is C's first cell and child 7 the Total Space cell of D.
  EXPECT_EQ(list.childCount(), (drives->RowCount() + 1) * 3);
  for (const auto& [index, name] : {std::pair{0, "Drive"}, {1, "Total Space"}, {2, "Free Space"}}) {
    EXPECT_EQ(list.child(index)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(Name(*list.child(index)), QString::fromLatin1(name));
  }
  EXPECT_EQ(Name(*list.child(3)), QString::fromStdString(readings[0]));
  EXPECT_EQ(list.indexOfChild(list.child(7)), 7);
  EXPECT_TRUE(Accessible(totals).child(0)->state().invisible) << "the totals list shows no headers";
}

// Counts the model's dataChanged signals, since they are what tells views and screen readers that
// a row has new content. A refresh that wrote equal texts again would signal for nothing.
TEST_F(ScreenReaderTest, AnUnchangedRowKeepsItsReadingAndAChangedOneGetsANewOne) {
  Start();
  ShowMainWindowOpen();
  int changes = 0;
  QObject::connect(Form1().ListView1->model(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
  Form1().RefreshData();
  EXPECT_EQ(changes, 0) << "a refresh that finds nothing new touches no row";

  // 50 GiB is 51 200 MB, half of D's 102 400 MB, so the reading must go from 25 % to 50 % used.
  scripted.drives.Drive('D').freeBytes = 50 * kGiB;
  Form1().RefreshData();
  EXPECT_GT(changes, 0);
  EXPECT_EQ(Name(Cell(Form1().ListView1, 1, 0)),
            QStringLiteral("D:, Fixed, 102 400 MB total, 51 200 MB free, 50 % used"));
}

// The focused cell is what a screen reader reads as the user arrows through the list: the row's
// first cell (Qt's views name it by the same number in their focus events).
TEST_F(ScreenReaderTest, ArrowingThroughTheListFocusesEachRowReadInFull) {
  Start();
  ShowMainWindowOpen();
  // Keyboard focus is given only within the active window; without this the hasFocus check below
  // could not hold.
  QApplication::setActiveWindow(&Form1());
  ReportList& drives = *Form1().ListView1;
  // Clicked in its last column, the row is still current by its first cell.
  MouseClick(drives.viewport(), drives.visualRect(drives.model()->index(0, 2)).center());
  // The focused cell follows the current index, and only a cell in column 0 has the whole row as
  // its name. Were column 2 to stay current, arrowing on would read bare free space values.
  EXPECT_EQ(drives.currentIndex().column(), 0);
  drives.setFocus();
  ASSERT_TRUE(drives.hasFocus());
  QAccessibleInterface& list = Accessible(&drives);
  // The click left row 0 current, so the first Down reaches D and the second E.
  for (const char* reading : {"D:, Fixed, 102 400 MB total, 76 800 MB free, 25 % used",
                              "E: (share), Network, 2 048 MB total, 1 024 MB free, 50 % used"}) {
    KeyClick(Form1().ListView1, Qt::Key_Down);
    QAccessibleInterface* focused = list.focusChild();
    ASSERT_NE(focused, nullptr) << reading;
    EXPECT_EQ(Name(*focused), QString::fromUtf8(reading));
    EXPECT_TRUE(focused->state().focused);
    EXPECT_TRUE(focused->state().selected);
    const int row = Form1().ListView1->currentIndex().row();
    // The focused cell and the numbered child must be the very same interface, not merely two with
    // equal names: child 6 for D in row 1, child 9 for E in row 2.
    EXPECT_EQ(list.child((row + 1) * 3), focused);
  }
}

// Goes over the cells of both lists first, then presses some and follows the selection and the
// details. The presses build on each other, so their order matters.
TEST_F(ScreenReaderTest, ACellsOnlyActionIsTheClickOnItsRow) {
  Start();
  ShowMainWindowOpen();
  for (ReportList* list : {Form1().ListView1, Form1().ListView2}) {
    for (int row = 0; row < list->RowCount(); ++row) {
      for (int column = 0; column < 3; ++column) {
        QAccessibleActionInterface* actions = Cell(list, row, column).actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
      }
    }
  }
  EXPECT_EQ(Accessible(Form1().ListView1).child(0)->actionInterface(), nullptr) << "headers do nothing";

  // Pressing a cell does what a click does: selects the row, and the details follow.
  Cell(Form1().ListView1, 1, 2).actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(Form1().ListView1->Selected(1));
  EXPECT_EQ(Form1().Label11->accessibleName(), QStringLiteral("D: - Fixed"));
  Cell(Form1().ListView2, 0, 0).actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(Form1().Label11->text(), QStringLiteral("ALL FIXED DRIVES"));
  // The two lists share one details area, so a row selected in one clears the selection of the
  // other. This is checked in both directions: here after pressing TOTAL, and below after
  // selecting E.
  EXPECT_EQ(Form1().ListView1->SelectedCount(), 0);
  // Selecting a row through the table is the same click.
  EXPECT_TRUE(Accessible(Form1().ListView1).tableInterface()->selectRow(2));
  EXPECT_EQ(Form1().Label11->accessibleName(), QStringLiteral("E: (share) - Remote / Network"));
  EXPECT_FALSE(Form1().ListView2->Selected(0));
}

// Checks the link between value and caption from both ends: the value names its caption, and the
// caption names the value.
TEST_F(ScreenReaderTest, EachValueIsLabelledByItsCaptionAndReadWithIt) {
  Start();
  ShowMainWindowOpen();
  TForm1& f = Form1();
  struct Case {
    Label* value;
    Label* caption;
    const char* reading;
  };
  // The details are those of C. Its 40 GiB are 42 949 672 960 bytes or 40 960 MB; with 10 GiB
  // free, 30 GiB or 30 720 MB are used. Label1 captions two values, Label5 and Label8.
  const Case cases[] = {
      {f.Label5, f.Label1, "Total Space: 42 949 672 960 bytes, 40 960 MB"},
      {f.Label6, f.Label2, "Used Space: 32 212 254 720 bytes, 30 720 MB"},
      {f.Label7, f.Label3, "Free Space: 10 737 418 240 bytes, 10 240 MB"},
      {f.Label8, f.Label1, "Total Space: 40 960 MB"},
      {f.Label15, f.Label14, "Type: ext4"},
      {f.Label17, f.Label16, "Serial Number: 1234-ABCD"},
  };
  for (const Case& c : cases) {
    const auto labels = Accessible(c.value).relations(QAccessible::Label);
    // Must stop the test when it fails, as the lines below take the first relation, which an empty
    // list does not have.
    ASSERT_EQ(labels.size(), 1) << c.reading << ": its caption alone, not the group around it";
    EXPECT_EQ(labels.first().first->object(), c.caption) << c.reading;
    EXPECT_EQ(Name(*labels.first().first) + QLatin1Char(' ') + Name(Accessible(c.value)), QString::fromUtf8(c.reading));
    // A caption may label more than one value, as Label1 does, so any match among its relations
    // will do.
    bool captionNamesIt = false;
    for (const auto& [labelled, relation] : Accessible(c.caption).relations(QAccessible::Labelled))
      captionNamesIt = captionNamesIt || labelled->object() == c.value;
    EXPECT_TRUE(captionNamesIt) << c.reading;
  }
  // The heading and the gauge read as before.
  EXPECT_EQ(Name(Accessible(f.Label11)), QStringLiteral("C: (SYSTEM) - Fixed"));
  EXPECT_EQ(Name(Accessible(f.Gauge1)), QStringLiteral("Utilization"));
}

// Each key goes on from where the one before left the slider, so the cases can't be reordered:
// TrackBar1 goes from 2000 to 3000, 4000, 3000 and back to 2000, TrackBar2 from 90 to 89, 79, 80
// and 90. On the first, arrow and page keys both move 1000; on the second, they move 1 and 10.
TEST_F(ScreenReaderTest, TheRefreshSliderMovesATickPerKeyAndTheWarningSliderOneOrTen) {
  Start();
  ShowMainWindowOpen();
  struct Case {
    Slider* slider;
    int key;
    int position;
  };
  TForm1& f = Form1();
  const Case cases[] = {
      {f.TrackBar1, Qt::Key_Right, 3000},    {f.TrackBar1, Qt::Key_PageUp, 4000}, {f.TrackBar1, Qt::Key_Left, 3000},
      {f.TrackBar1, Qt::Key_PageDown, 2000}, {f.TrackBar2, Qt::Key_Left, 89},     {f.TrackBar2, Qt::Key_PageDown, 79},
      {f.TrackBar2, Qt::Key_Right, 80},      {f.TrackBar2, Qt::Key_PageUp, 90},
  };
  for (const Case& c : cases) {
    KeyClick(c.slider, c.key);
    EXPECT_EQ(c.slider->Position(), c.position) << c.slider->objectName().toStdString() << " " << c.key;
  }
  // The timer has followed the slider to its last position.
  EXPECT_EQ(f.Timer_Refresh->Interval(), 2000);
  EXPECT_EQ(Accessible(f.TrackBar1).valueInterface()->minimumStepSize().toInt(), 1000);
  EXPECT_EQ(Accessible(f.TrackBar2).valueInterface()->minimumStepSize().toInt(), 1);
}

// A modal window opened inside the press would hold the caller until the window closed. The press
// may therefore only queue the opening, which the test then runs itself.
TEST_F(ScreenReaderTest, AMenuEntryThatOpensAWindowAnswersItsCallerFirst) {
  Start();
  Form1().show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  struct Case {
    QMenu* menu;
    const char* entry;
    Form* window;
  };
  for (const Case& c :
       {Case{Form1().File1, "System Information", &Form3()}, Case{Form1().About1, "About Quarvelin XP", &Form2()}}) {
    QAccessibleInterface& menu = Accessible(c.menu);
    QAccessibleInterface* entry = nullptr;
    for (int i = 0; i < menu.childCount(); ++i)
      if (Name(*menu.child(i)) == QString::fromLatin1(c.entry)) entry = menu.child(i);
    ASSERT_NE(entry, nullptr) << c.entry;
    bool opened = false;
    // Set up before the press, so that it is ready whenever the modal loop starts. The reject ends
    // that loop; without it, RunQueuedOpening would not come back.
    WhenModalLoopRuns(*c.window, [&] {
      opened = true;
      c.window->reject();
    });
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Still false here means that the press returned without running the modal loop; the opening
    // is left to the queued step below.
    EXPECT_FALSE(opened) << c.entry << ": the call returned before the window opened";
    RunQueuedOpening();
    EXPECT_TRUE(opened) << c.entry;
    EXPECT_FALSE(c.window->isVisible());
  }
}

}  // namespace
}  // namespace quarvelin::testing
