// The main window as designed: controls with names, kinds, places, texts, hints and fonts; the
// stacking and tab order; the menu; the timers; the lists with their columns and the TOTAL row.
// The window is checked as its creation leaves it; where creation replaces a design value (slider
// hints, first column width, menu captions and check marks, Timer1, client size) the test says so.
#include <QFontInfo>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <map>

#include "main_window_fixture.h"

namespace quarvelin::testing {
namespace {

using LayoutTest = MainWindowTest;

// One expected control, found by its object name, so the rows of the table may stand in any order.
// The place is in the coordinates of the window's client area, which is why the test also checks
// the parent.
struct Placed {
  const char* name;
  const char* kind;  // Qt class name of our control
  QRect place;
  const char* text;  // nullptr: no text to check
  const char* hint;
  // Compared with QFont::pixelSize(), which is -1 for a font sized in points, so a font set that
  // way fails the check.
  int fontPixels;
  bool bold;
};

// Reads the caption through the first Qt base class that fits; push buttons and check boxes share
// QAbstractButton. The "&" of a mnemonic stays in the text. Another kind of widget gives a null
// string, which Qt treats as equal to an empty one, so the rows for sliders and lists hold
// nullptr: "" would pass there without checking anything.
QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
  return {};
}

TEST_F(LayoutTest, ControlsOnTheWindowAsDesigned) {
  const Placed controls[] = {
      // The sliders have no hint at design; creation gives them their hints.
      {"TrackBar2", "quarvelin::Slider", {275, 140, 71, 25}, nullptr, "Warning Level: 90 %", 11, true},
      {"TrackBar1", "quarvelin::Slider", {275, 104, 70, 25}, nullptr, "Refresh: 2000 ms", 11, true},
      {"ListView1", "quarvelin::ReportList", {2, 2, 274, 143}, nullptr, "", 11, false},
      {"Button_Close", "quarvelin::PushButton", {279, 20, 63, 21}, "&Close", "Close Program", 11, false},
      {"Button_Details", "quarvelin::PushButton", {279, 69, 63, 21}, "&Details >>", "Show Details", 11, false},
      {"GroupBox1", "QGroupBox", {3, 168, 339, 133}, " Disk Information ", "", 11, true},
      {"CheckBox1", "quarvelin::CheckBox", {282, 3, 65, 14}, "On Top", "Program Stay On Top", 11, false},
      {"ListView2", "quarvelin::ReportList", {2, 143, 274, 23}, nullptr, "", 11, false},
      {"Save_Button", "quarvelin::PushButton", {279, 45, 63, 21}, "Save", "Save Settings", 11, false},
  };
  for (const Placed& c : controls) {
    auto* widget = Form1().findChild<QWidget*>(QString::fromLatin1(c.name));
    // Ends the test at a missing control, because the lines below use the pointer.
    ASSERT_NE(widget, nullptr) << c.name;
    EXPECT_EQ(widget->parentWidget(), Form1().Client()) << c.name;
    // className() names the most derived class that has Q_OBJECT, namespace included. A control of
    // ours without that macro would report its Qt base class and fail here.
    EXPECT_STREQ(widget->metaObject()->className(), c.kind) << c.name;
    EXPECT_EQ(widget->geometry(), c.place) << c.name;
    if (c.text) {
      EXPECT_EQ(TextOf(widget), QString::fromLatin1(c.text)) << c.name;
    }
    EXPECT_EQ(widget->toolTip(), QString::fromLatin1(c.hint)) << c.name;
    EXPECT_EQ(widget->font().pixelSize(), c.fontPixels) << c.name;
    EXPECT_EQ(widget->font().bold(), c.bold) << c.name;
  }
  // These two captions stand outside the table, checked by position and not by size. Each starts
  // 11 pixels above its slider: 93 against 104, and 129 against 140.
  EXPECT_EQ(Form1().Label12->text(), QStringLiteral("Refresh (ms)"));
  EXPECT_EQ(Form1().Label12->pos(), QPoint(284, 93));
  EXPECT_EQ(Form1().Label12->font().pixelSize(), 9);
  EXPECT_FALSE(Form1().Label12->font().bold());
  EXPECT_EQ(Form1().Label13->text(), QStringLiteral("Warning Level"));
  EXPECT_EQ(Form1().Label13->pos(), QPoint(279, 129));
  EXPECT_TRUE(Form1().Button_Close->isDefault());
  EXPECT_FALSE(Form1().CheckBox1->Checked());
}

TEST_F(LayoutTest, SlidersHoldTheirDesignRangesAndPositions) {
  struct Range {
    Slider* slider;
    int minimum, maximum, tick, position;
  };
  // A tick every 1000 from 1000 to 10000 makes ten marks, and every 10 from 20 to 100 makes nine.
  // The positions 2000 and 90 are the values that the slider hints in the test above spell out.
  for (const Range& r :
       {Range{Form1().TrackBar1, 1000, 10000, 1000, 2000}, Range{Form1().TrackBar2, 20, 100, 10, 90}}) {
    EXPECT_EQ(r.slider->minimum(), r.minimum);
    EXPECT_EQ(r.slider->maximum(), r.maximum);
    EXPECT_EQ(r.slider->tickInterval(), r.tick);
    EXPECT_EQ(r.slider->Position(), r.position);
    EXPECT_EQ(r.slider->orientation(), Qt::Horizontal);
  }
}

TEST_F(LayoutTest, DetailsPaneControlsAsDesigned) {
  struct PaneLabel {
    Label* label;
    const char* name;
    QPoint place;
    const char* text;
    bool autoSize;
    Qt::Alignment alignment;
  };
  TForm1& f = Form1();
  // The labels are reached through the window's pointers and their names checked against them, so
  // a pointer set to the wrong label is noticed. The question marks are the texts that stand
  // before a drive is shown. Labels that size themselves have only their position checked, as
  // their width follows the font.
  const PaneLabel labels[] = {
      {f.Label1, "Label1", {12, 36}, "Total Space:", true, Qt::AlignLeft},
      {f.Label2, "Label2", {12, 54}, "Used Space:", true, Qt::AlignLeft},
      {f.Label3, "Label3", {12, 72}, "Free Space:", true, Qt::AlignLeft},
      {f.Label4, "Label4", {12, 112}, "Utilization:", true, Qt::AlignLeft},
      {f.Label5, "Label5", {88, 36}, "? ??? ??? ??? ??? bytes", false, Qt::AlignRight},
      {f.Label6, "Label6", {88, 54}, "? ??? ??? ??? ??? bytes", false, Qt::AlignRight},
      {f.Label7, "Label7", {88, 72}, "? ??? ??? ??? ??? bytes", false, Qt::AlignRight},
      {f.Label8, "Label8", {250, 36}, "? ??? ??? MB", false, Qt::AlignRight},
      {f.Label9, "Label9", {250, 54}, "? ??? ??? MB", false, Qt::AlignRight},
      {f.Label10, "Label10", {250, 72}, "? ??? ??? MB", false, Qt::AlignRight},
      {f.Label11, "Label11", {12, 17}, "C: [VOLUME]", false, Qt::AlignHCenter},
      {f.Label14, "Label14", {12, 94}, "Type:", true, Qt::AlignLeft},
      {f.Label15, "Label15", {54, 94}, "Unknown", true, Qt::AlignLeft},
      {f.Label16, "Label16", {152, 94}, "Serial Number:", true, Qt::AlignLeft},
  };
  for (const PaneLabel& l : labels) {
    EXPECT_EQ(l.label->objectName(), QString::fromLatin1(l.name));
    EXPECT_EQ(l.label->parentWidget(), f.GroupBox1) << l.name;
    EXPECT_EQ(l.label->pos(), l.place) << l.name;
    EXPECT_EQ(l.label->text(), QString::fromLatin1(l.text)) << l.name;
    EXPECT_EQ(l.label->AutoSize(), l.autoSize) << l.name;
    // Tests for the one horizontal flag; a vertical flag in the same value does not matter.
    EXPECT_TRUE(l.label->alignment() & l.alignment) << l.name;
    EXPECT_TRUE(l.label->font().bold()) << l.name;
    EXPECT_EQ(l.label->font().pixelSize(), 11) << l.name;
    EXPECT_TRUE(l.label->toolTip().isEmpty()) << l.name;
  }
  // One label of each value column is measured. The bytes column ends at 88 + 145 = 233, clear of
  // the MB column that starts at 250, which in turn ends at 324.
  EXPECT_EQ(f.Label5->size(), QSize(145, 13));
  EXPECT_EQ(f.Label8->size(), QSize(74, 13));
  EXPECT_EQ(f.Label11->size(), QSize(318, 14));
  EXPECT_TRUE(f.Label11->autoFillBackground());
  EXPECT_EQ(f.Label11->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(f.Label17->text(), QStringLiteral("????"
                                              "-"
                                              "????"));
  // QRect::right() is left + width - 1, so one is added to get the edge itself. It lines up with
  // the gauge below, which ends at 107 + 219 = 326.
  EXPECT_EQ(f.Label17->geometry().right() + 1, 326) << "right edge stays at 326";
  EXPECT_EQ(f.Gauge1->geometry(), QRect(107, 112, 219, 13));
  EXPECT_EQ(f.Gauge1->Value(), 70);
  EXPECT_EQ(f.Gauge1->Color(), QColor(0, 0, 128));
  // The bevel frames Label11, which covers 12 to 330 across and 17 to 31 down: one pixel inside
  // this rectangle at the left, top and right, two at the bottom.
  EXPECT_EQ(f.Bevel2->geometry(), QRect(11, 16, 320, 17));
  EXPECT_EQ(f.Bevel1->geometry(), QRect(9, 88, 320, 2));
  EXPECT_EQ(f.GroupBox1->palette().color(QPalette::Window), QColor(234, 213, 229));
}

// Qt keeps sibling widgets in children() from the bottom of the stack to the top, so the order of
// this list is the stacking order. Creating controls in another order, or calling raise() or
// lower() on one, changes it.
TEST_F(LayoutTest, LaterControlsLieAboveEarlierOnes) {
  QStringList order;
  for (QObject* child : Form1().Client()->children()) {
    // Timers, actions and layouts are children too but take no part in the stacking.
    if (child->isWidgetType()) order << child->objectName();
  }
  EXPECT_EQ(order, QStringList({"Label12", "Label13", "TrackBar2", "TrackBar1", "ListView1", "Button_Close",
                                "Button_Details", "GroupBox1", "CheckBox1", "ListView2", "Save_Button"}));
  QStringList pane;
  for (QObject* child : Form1().GroupBox1->children()) {
    if (child->isWidgetType()) pane << child->objectName();
  }
  // Bevel2 has to come before Label11, which lies within it and would otherwise be painted over.
  EXPECT_EQ(pane, QStringList({"Bevel2", "Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8",
                               "Label9", "Label10", "Gauge1", "Label11", "Label14", "Label15", "Label16", "Label17",
                               "Bevel1", "DriveNote"}));
  // ListView2 covers the two lowest pixel rows of ListView1.
  QWidget* atOverlap = Form1().Client()->childAt(100, 144);
  ASSERT_NE(atOverlap, nullptr);
  // childAt() gives the innermost widget at the point, which may be a part inside the list, such
  // as its viewport. Row 144 belongs to both lists: ListView1 covers 2 to 144 and ListView2 starts
  // at 143.
  EXPECT_TRUE(atOverlap == Form1().ListView2 || Form1().ListView2->isAncestorOf(atOverlap));
}

TEST_F(LayoutTest, TabVisitsTheControlsInOrderAndPassesTheTotalsListAndThePaneBy) {
  QStringList visited;
  QWidget* widget = Form1().ListView1;
  // The focus chain is a ring without an end, so the walk stops at seven names or after forty
  // steps. If a control drops out, the walk can come round to ListView1 again and the comparison
  // fails.
  for (int step = 0; step < 40 && visited.size() < 7; ++step) {
    if (widget->focusPolicy() & Qt::TabFocus && widget->isEnabled() && widget->window() == &Form1()) {
      // Neighbours in the chain with the same name count as one stop.
      if (visited.isEmpty() || visited.last() != widget->objectName()) visited << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  }
  EXPECT_EQ(visited, QStringList({"ListView1", "CheckBox1", "Button_Close", "Button_Details", "TrackBar1", "TrackBar2",
                                  "Save_Button"}));
  EXPECT_FALSE(Form1().ListView2->focusPolicy() & Qt::TabFocus);
  EXPECT_FALSE(Form1().GroupBox1->focusPolicy() & Qt::TabFocus);
  // findChildren() searches all levels, so widgets nested inside the pane's controls are checked
  // as well.
  for (QWidget* child : Form1().GroupBox1->findChildren<QWidget*>()) {
    EXPECT_FALSE(child->focusPolicy() & Qt::TabFocus) << child->objectName().toStdString();
  }
}

TEST_F(LayoutTest, ListsColumnsAndTheTotalRowFromCreation) {
  struct Column {
    ReportList* list;
    int column;
    const char* caption;
    int width;
    Qt::Alignment alignment;
  };
  ReportList* drives = Form1().ListView1;
  ReportList* totals = Form1().ListView2;
  // The drive list's columns take 112 + 71 + 69 = 252 of its 274 pixels, which leaves 22 for the
  // 16-pixel scroll bar and the frame.
  const Column columns[] = {
      // 128 at design, narrowed at creation by the scripted 16-pixel scroll bar.
      {drives, 0, "Drive", 112, Qt::AlignLeft},       {drives, 1, "Total Space", 71, Qt::AlignRight},
      {drives, 2, "Free Space", 69, Qt::AlignRight},  {totals, 0, "Drive", 111, Qt::AlignLeft},
      {totals, 1, "Total Space", 71, Qt::AlignRight}, {totals, 2, "Free Space", 69, Qt::AlignRight},
  };
  for (const Column& c : columns) {
    EXPECT_EQ(c.list->headerItem()->text(c.column), QString::fromLatin1(c.caption));
    EXPECT_EQ(c.list->columnWidth(c.column), c.width) << c.caption;
    // Any shared flag is enough, as the header's value may also hold a vertical alignment.
    EXPECT_TRUE(Qt::Alignment(QFlag(c.list->headerItem()->textAlignment(c.column))).testAnyFlags(c.alignment))
        << c.caption;
  }
  EXPECT_FALSE(drives->isHeaderHidden());
  EXPECT_TRUE(totals->isHeaderHidden());
  EXPECT_EQ(drives->RowCount(), 0);
  // The lines below read row 0, so the test ends here if it is missing.
  ASSERT_EQ(totals->RowCount(), 1);
  // The leading spaces are part of the caption. Sub-items count from 0 after the caption, so
  // SubItem(0, 0) is the total space and SubItem(0, 1) the free space, both zero while no drive is
  // listed.
  EXPECT_EQ(totals->Caption(0), QStringLiteral("     TOTAL"));
  EXPECT_EQ(totals->IconIndex(0), 1);
  EXPECT_EQ(totals->SubItem(0, 0), QStringLiteral("0 MB"));
  EXPECT_EQ(totals->SubItem(0, 1), QStringLiteral("0 MB"));
  EXPECT_EQ(totals->SelectedCount(), 0);
  // Cells have an alignment of their own, apart from the header's checked above.
  EXPECT_TRUE(totals->topLevelItem(0)->textAlignment(1) & Qt::AlignRight);
  EXPECT_EQ(drives->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(LayoutTest, FiveDrivePicturesOfSixteenPixelsWithTransparency) {
  ASSERT_EQ(Form1().ImageList_Icons.size(), 5u);
  for (const QIcon& icon : Form1().ImageList_Icons) {
    // QIcon does not scale a picture up, so one smaller than 16 pixels fails the size check.
    const QImage image = icon.pixmap(16, 16).toImage();
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corner is transparent";
  }
}

TEST_F(LayoutTest, MainMenuEntriesCaptionsSeparatorsPicturesAndCheckMarks) {
  struct Entry {
    const char* parent;
    const char* name;
    const char* caption;  // nullptr: a separator
    bool picture;
    bool checkable;
    bool checked;
  };
  // Within each parent the rows stand in menu order, since the loop derives the expected index
  // from them. The pictures and the three drive entries of File1 exist only once the window has
  // completed its creation, so the test needs a window past that point.
  const Entry entries[] = {
      {"File1", "SystemInformation1", "&System Information", true, false, false},
      {"File1", "WhatFills1", "&What Fills This Drive...", false, false, false},
      {"File1", "DriveHistory1", "Drive &History...", false, false, false},
      {"File1", "OtherMachines1", "Other Machines...", false, false, false},
      {"File1", "N2", nullptr, false, false, false},
      {"File1", "Exit1", "&Exit", true, false, false},
      {"Options1", "AlwaysOnTop1", "&Always On Top", false, true, false},
      {"Options1", "ShowDetails1", "Show &Details", false, true, false},
      {"Options1", "Abenabled1", "Alpha &Blend Enabled", false, true, false},
      // On at design; creation shows SmoothMovement, off without a settings file.
      {"Options1", "SmoothMovement1", "Smooth &Movement", false, true, false},
      {"Options1", "ShowHidden1", "Show &Hidden Drives", false, true, false},
      {"Options1", "N1", nullptr, false, false, false},
      {"Options1", "SaveSettings", "&Save Settings", false, false, false},
      {"CDControl1", "Open1", "&Open", false, false, false},
      {"CDControl1", "Close2", "&Close", false, false, false},
      // "&About Quarvelin" at design.
      {"About1", "AboutQuarvelin1", "&About Quarvelin XP", true, false, false},
  };
  QStringList bar;
  for (QAction* action : Form1().MainMenu1->actions()) bar << action->text();
  EXPECT_EQ(bar, QStringList({"&File", "&Settings", "CD Control", "&About"}));
  EXPECT_EQ(Form1().MainMenu(), Form1().MainMenu1);

  // Entries checked so far in each menu. A menu not yet met starts at 0, so its first row expects
  // index 0 and its second index 1.
  std::map<std::string, int> positions;
  for (const Entry& e : entries) {
    auto* menu = Form1().findChild<QMenu*>(QString::fromLatin1(e.parent));
    ASSERT_NE(menu, nullptr) << e.parent;
    auto* action = Form1().findChild<QAction*>(QString::fromLatin1(e.name));
    ASSERT_NE(action, nullptr) << e.name;
    // The increment is safe inside the macro, which evaluates its arguments once.
    EXPECT_EQ(menu->actions().indexOf(action), positions[e.parent]++) << e.name;
    EXPECT_EQ(action->isSeparator(), e.caption == nullptr) << e.name;
    if (e.caption) {
      EXPECT_EQ(action->text(), QString::fromLatin1(e.caption)) << e.name;
    }
    EXPECT_EQ(!action->icon().isNull(), e.picture) << e.name;
    EXPECT_EQ(action->isCheckable(), e.checkable) << e.name;
    EXPECT_EQ(action->isChecked(), e.checked) << e.name;
  }
  // The counters now hold the number of rows per menu, 6 for File1 and 7 for Options1, so an entry
  // that the table does not know makes the menu too long and fails here.
  for (const auto& [menu, count] : positions) {
    EXPECT_EQ(Form1().findChild<QMenu*>(QString::fromStdString(menu))->actions().size(), count) << menu;
  }
}

TEST_F(LayoutTest, TimersWithTheirDesignIntervalsAndStates) {
  // A window of its own shows the timers as the constructor leaves them, untouched by a fixture.
  // The machine is declared first so that it outlives the window, which works with its services.
  ScriptedMachine fresh;
  TForm1 designed(fresh.services);
  struct Design {
    const char* name;
    int interval;
    bool running;
  };
  // Timer1 runs at design; creation stops it.
  for (const Design& d : {Design{"Timer_Refresh", 500, true}, Design{"Timer1", 1, false}, Design{"Timer2", 200, false},
                          Design{"Timer3", 1, false}}) {
    auto* timer = designed.findChild<Timer*>(QString::fromLatin1(d.name));
    ASSERT_NE(timer, nullptr) << d.name;
    EXPECT_EQ(timer->Interval(), d.interval) << d.name;
    EXPECT_EQ(timer->Enabled(), d.running) << d.name;
  }
}

TEST_F(LayoutTest, WindowSettings) {
  ScriptedMachine fresh;
  TForm1 designed(fresh.services);
  EXPECT_EQ(designed.objectName(), QStringLiteral("Form1"));
  // 345 x 305 at design; creation sets the working size with the details pane closed.
  EXPECT_EQ(designed.ClientWidth(), 346);
  // 168 is also the top of GroupBox1, so the closed window ends exactly where the details pane
  // begins.
  EXPECT_EQ(designed.ClientHeight(), 168);
  EXPECT_EQ(designed.Client()->palette().color(QPalette::Window), QColor(234, 213, 229));
  EXPECT_EQ(designed.font().pixelSize(), 11);
  EXPECT_TRUE(designed.font().bold());
  // Blending is on, but 255 is fully opaque.
  EXPECT_TRUE(designed.AlphaBlend());
  EXPECT_EQ(designed.AlphaBlendValue(), 255);
  EXPECT_EQ(designed.minimumSize(), designed.maximumSize()) << "fixed size";
  EXPECT_FALSE(designed.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(designed.windowFlags() & Qt::WindowMinimizeButtonHint);
  // QFontInfo tells the font really in use, not the one asked for, so the check allows for
  // substitutes on a machine without Tahoma.
  const QString family = QFontInfo(designed.font()).family();
  EXPECT_TRUE(family.contains(QStringLiteral("Tahoma")) || family.contains(QStringLiteral("DejaVu Sans Condensed")) ||
              family.contains(QStringLiteral("Sans")))
      << family.toStdString();

  // Hints only on the three buttons, the check box, the two sliders and the totals list.
  const QStringList mayHaveHints = {"Button_Close", "Button_Details", "Save_Button", "CheckBox1",
                                    "TrackBar1",    "TrackBar2",      "ListView2"};
  // The names above are allowed a hint, not required to have one: ListView2 is among them, yet its
  // hint is empty in the first test. Inner widgets are searched too, and one without a listed name
  // fails if it has a hint.
  for (QWidget* widget : designed.findChildren<QWidget*>()) {
    if (!widget->toolTip().isEmpty()) {
      EXPECT_TRUE(mayHaveHints.contains(widget->objectName())) << widget->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace quarvelin::testing
