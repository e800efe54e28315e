// Labels that size themselves keep the edge their alignment names; menu entries never check
// themselves; centring over an owner never goes below 0.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "ui/controls/label.h"
#include "ui/controls/menu_entry.h"
#include "ui/controls/window_place.h"
#include "ui_events.h"

namespace quarvelin {
namespace {

// Exercises three small controls directly, without an application window. The label cases call
// Place() first, since it sets the rectangle, the auto-size flag and the alignment that SetText()
// then works from. The menu entry is triggered as a user's choice would trigger it, and
// CenteredOver() is checked as pure arithmetic on rectangles.
TEST(LabelTest, AutoSizeFitsTheTextAndKeepsTheEdgeOfItsAlignment) {
  QWidget parent;
  Label left(QStringLiteral("Type:"), &parent);
  left.Place(12, 94, 31, 13, true, Qt::AlignLeft);
  Label right(QStringLiteral("\?\?\?\?-\?\?\?\?"), &parent);
  // The right edge is 273 + 53 = 326, so after each SetText() x has to be 326 minus the new text
  // width.
  right.Place(273, 94, 53, 13, true, Qt::AlignRight);

  for (const QString& text : {QStringLiteral("x"), QStringLiteral("A much longer text than before")}) {
    left.SetText(text);
    right.SetText(text);
    const int width = QFontMetrics(left.font()).horizontalAdvance(text);
    EXPECT_EQ(left.geometry(), QRect(12, 94, width, QFontMetrics(left.font()).height()));
    EXPECT_EQ(right.width(), width);
    EXPECT_EQ(right.x() + right.width(), 326) << "right edge stays";
  }
}

TEST(LabelTest, FixedLabelKeepsItsSizeAndShowsTextAsPlainText) {
  Label label(QStringLiteral("? MB"));
  label.Place(250, 36, 74, 13, false, Qt::AlignRight);
  label.SetText(QStringLiteral("<b>12 345 MB</b>"));
  EXPECT_EQ(label.geometry(), QRect(250, 36, 74, 13));
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
  EXPECT_EQ(label.property("text").toString(), QStringLiteral("<b>12 345 MB</b>"));
  EXPECT_TRUE(label.alignment() & Qt::AlignRight);
}

TEST(MenuEntryTest, ChoosingAnEntryRaisesClickAndLeavesItsCheckMark) {
  QObject owner;
  MenuEntry entry(QStringLiteral("Smooth &Movement"), &owner);
  // A plain checkable QAction flips its check mark on trigger(), so the entry must be checkable
  // for this test to prove anything.
  entry.SetCheckable(true);
  entry.SetChecked(true);
  testing::SignalCount clicks(&entry, &MenuEntry::Click);
  entry.trigger();
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(entry.isChecked());
  entry.SetChecked(false);
  entry.trigger();
  EXPECT_FALSE(entry.isChecked());
  EXPECT_FALSE(entry.property("checked").toBool());
}

TEST(WindowPlaceTest, CentredOverTheOwnerNeverBelowZero) {
  struct Case {
    QRect owner;
    QSize self;
    QPoint expected;
  };
  // Each offset is half the size difference: 300 + (352 - 100) / 2 = 426 and 200 + (200 - 50) / 2
  // = 275. In the second case (352 - 477) / 2 is negative, so x clamps to 0.
  const Case cases[] = {
      {QRect(300, 200, 352, 200), QSize(100, 50), QPoint(426, 275)},
      {QRect(0, 0, 352, 200), QSize(477, 312), QPoint(0, 0)},
      {QRect(10, 10, 352, 200), QSize(355, 203), QPoint(9, 9)},  // -3 div 2 is -1
  };
  for (const Case& c : cases) EXPECT_EQ(CenteredOver(c.owner, c.self), c.expected);
}

}  // namespace
}  // namespace quarvelin
