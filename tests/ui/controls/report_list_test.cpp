// The report list: rows, icons and a single selection kept from code; equal texts change nothing;
// a batch repaints once; clicks and key releases are raised after the selection followed them.
#include "ui/controls/report_list.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

#include "ui_events.h"

namespace quarvelin {
namespace {

// Drives a ReportList holding three drive rows and checks both its own accessors and the Qt tree
// items beneath them. The fixture builds columns, images and rows anew for each test, so row
// numbers 0 to 2 can be relied on. Tests that paint, click or ask for a hint first show the list
// and wait for it to be exposed. Signal handlers read the selection at the moment they run, which
// is how the order of events is checked.
QIcon Square(Qt::GlobalColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

class ReportListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.SetColumns({{QStringLiteral("Drive"), 112, Qt::AlignLeft},
                     {QStringLiteral("Total Space"), 71, Qt::AlignRight},
                     {QStringLiteral("Free Space"), 69, Qt::AlignRight}});
    list.SetSmallImages({Square(Qt::red), Square(Qt::green)});
    list.resize(274, 143);
    // The captions give the rows their numbers: C: is 0, D: is 1 and E: is 2. The icons are left
    // unset here, which is why IconIndex(0) is later expected to be -1.
    for (const char* caption : {"C: (SYSTEM)", "D:", "E: (DATA)"}) list.AddRow(QString::fromLatin1(caption));
  }
  ReportList list;
};

TEST_F(ReportListTest, RowsHoldCaptionSubItemsAndIconIndex) {
  ASSERT_EQ(list.RowCount(), 3);
  // Sub-items are counted from the column after the caption, so sub-item 0 is tree column 1 and
  // sub-item 1 is tree column 2.
  list.SetSubItem(1, 0, QStringLiteral("10 MB"));
  list.SetSubItem(1, 1, QStringLiteral("4 MB"));
  list.SetIconIndex(1, 1);
  EXPECT_EQ(list.Caption(1), QStringLiteral("D:"));
  EXPECT_EQ(list.topLevelItem(1)->text(1), QStringLiteral("10 MB"));
  EXPECT_EQ(list.SubItem(1, 1), QStringLiteral("4 MB"));
  EXPECT_EQ(list.IconIndex(1), 1);
  EXPECT_EQ(list.IconIndex(0), -1);
  EXPECT_TRUE(list.topLevelItem(1)->textAlignment(2) & Qt::AlignRight);
  EXPECT_EQ(list.columnWidth(0), 112);
  EXPECT_EQ(list.headerItem()->text(2), QStringLiteral("Free Space"));
}

TEST_F(ReportListTest, CaptionPrefixFindsTheFirstRowFromTheTop) {
  EXPECT_EQ(list.FindCaptionPrefix(QStringLiteral("E:")), 2);
  EXPECT_EQ(list.FindCaptionPrefix(QStringLiteral("C:")), 0);
  EXPECT_EQ(list.FindCaptionPrefix(QStringLiteral("F:")), -1);
}

TEST_F(ReportListTest, SingleSelectionSetClearedAndCounted) {
  EXPECT_EQ(list.SelectedCount(), 0);
  list.SetSelected(2, true);
  // Selecting row 0 has to drop row 2 by itself, because no call clears the earlier selection in
  // between.
  list.SetSelected(0, true);
  EXPECT_EQ(list.SelectedCount(), 1);
  EXPECT_EQ(list.SelectedRow(), 0);
  EXPECT_FALSE(list.Selected(2));
  EXPECT_EQ(list.property("selectedRow").toInt(), 0);
  list.SetSelected(0, false);
  EXPECT_EQ(list.SelectedCount(), 0);
  EXPECT_EQ(list.SelectedRow(), -1);
}

TEST_F(ReportListTest, ABatchRepaintsOnceAndAnUnchangedBatchNotAtAll) {
  list.show();
  ASSERT_TRUE(testing::WaitForExposed(list));
  // Lets the paints caused by showing the window finish before the counter is attached, otherwise
  // they would be counted with the batch.
  testing::Wait(20);
  testing::PaintCounter paints(list.viewport());

  auto batch = [&](const QString& total) {
    // The guard lives until the lambda returns, so all the row changes of one batch fall within
    // its scope.
    ListUpdate update(list);
    for (int row = 0; row < list.RowCount(); ++row) {
      list.SetSubItem(row, 0, total);
      list.SetSubItem(row, 1, total);
      list.SetIconIndex(row, 1);
      // Writes back the caption the row already has, which must not cause a repaint even inside a
      // batch that changes other cells.
      list.SetCaption(row, list.Caption(row));
    }
  };
  batch(QStringLiteral("1 MB"));
  testing::Wait(30);
  EXPECT_EQ(paints.count, 1);

  // The second batch writes the same total and icon index as the first, so with the counter back
  // at 0 even a single paint is a failure.
  paints.count = 0;
  batch(QStringLiteral("1 MB"));
  testing::Wait(30);
  EXPECT_EQ(paints.count, 0);
}

TEST_F(ReportListTest, ClickIsRaisedAfterTheSelectionFollowedIt) {
  list.show();
  ASSERT_TRUE(testing::WaitForExposed(list));
  // Starts at -2 because -1 is what SelectedRow() returns for no selection; a Click that never
  // came would otherwise look like a click on empty space.
  int selectedAtClick = -2;
  QObject::connect(&list, &ReportList::Click, [&] { selectedAtClick = list.SelectedRow(); });
  const QPoint onRow1 = list.visualItemRect(list.topLevelItem(1)).center();
  testing::MouseClick(list.viewport(), onRow1);
  EXPECT_EQ(selectedAtClick, 1);

  // A click on empty space below the rows leaves no row selected.
  testing::MouseClick(list.viewport(), QPoint(20, list.viewport()->height() - 3));
  EXPECT_EQ(selectedAtClick, -1);
}

TEST_F(ReportListTest, KeyUpIsRaisedOncePerRelease) {
  list.SetSelected(0, true);
  std::vector<int> keyUps;
  QObject::connect(&list, &ReportList::KeyUp, [&](int key) { keyUps.push_back(key); });
  testing::KeyClick(&list, Qt::Key_Down);
  // Exactly one entry is expected, and row 0 has moved to row 1 by then, so the press still does
  // the list's normal navigation.
  EXPECT_EQ(keyUps, std::vector<int>{Qt::Key_Down});
  EXPECT_EQ(list.SelectedRow(), 1);
}

TEST_F(ReportListTest, HintShowsOverRowsAndEmptySpaceAlike) {
  list.show();
  ASSERT_TRUE(testing::WaitForExposed(list));
  list.SetHint(QStringLiteral("Total Space: 0 MB"));
  EXPECT_EQ(list.toolTip(), QStringLiteral("Total Space: 0 MB"));
  for (const QPoint at :
       {list.visualItemRect(list.topLevelItem(0)).center(), QPoint(10, list.viewport()->height() - 3)}) {
    QToolTip::hideText();
    // The help event goes to the viewport, in viewport coordinates, because that is the widget
    // under the mouse in a scrolling view. The second point, 3 pixels above the bottom, lies below
    // the last row.
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Total Space: 0 MB"));
  }
  QToolTip::hideText();
}

TEST_F(ReportListTest, HiddenHeadersAndGridLines) {
  list.SetHeadersVisible(false);
  EXPECT_TRUE(list.isHeaderHidden());
  list.SetGridLines(true);
  EXPECT_TRUE(list.property("gridLines").toBool());
}

}  // namespace
}  // namespace quarvelin
