// The window of what fills a drive beside its treemap, its columns in a narrow window and its keys,
// on the offscreen platform with a scripted scan.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QTreeView>
#include <memory>

#include "memory_settings_storage.h"
#include "scripted_usage_scan.h"
#include "ui/usage/treemap_colours.h"
#include "ui/usage/treemap_view.h"
#include "ui/usage/usage_columns.h"
#include "ui/usage/usage_tree_model.h"
#include "ui/usage/usage_window.h"
#include "ui_events.h"

namespace quarvelin {
namespace {

using testing::Entry;

// Bytes in use on the drive, in the same unit as the entry sizes. It is twice the 100000 that
// Send() gives the scanned folder, so a treemap measured against the drive instead of the folder
// would show halved shares.
constexpr std::uint64_t kUsed = 200000;
// Key into storage.files, under which the test reads back the text the window saved.
const std::string kIni = "/opt/quarvelin/quarvelin.ini";

// Counts the paints of a widget.
class PaintCount final : public QObject {
 public:
  // Counting starts at construction, so build this after the paints that must not count have been
  // done. Qt drops an event filter when its object is destroyed, so a local counter may go before
  // the widget does.
  explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
  int count = 0;

 protected:
  // Returning false lets the paint reach the widget; returning true would swallow it and leave the
  // widget undrawn.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// The texts of the menu that pops up while the action runs (closed at once).
QStringList MenuShownBy(const std::function<void()>& action) {
  // Filled from inside the timer below. The list is returned as soon as action() ends, so it holds
  // texts only if the menu runs an event loop of its own within action().
  QStringList texts;
  // Has to be queued before action(): a menu that blocks in its own loop would keep any later line
  // from running. The zero timer fires inside that loop, reads the items and closes the menu,
  // which lets action() return.
  QTimer::singleShot(0, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (const QAction* item : menu->actions()) texts << item->text();
      menu->close();
    }
  });
  action();
  return texts;
}

// Each test starts with an open window over an empty scripted scan, fills it through Send() or
// SendRoot(), then compares the tree, the treemap and the set of watched folders. The scanner is
// declared before the window because members are destroyed in reverse order, so the window goes
// while the scanner it was given still exists.
struct UsageViewsTest : ::testing::Test {
  testing::ScriptedUsageScanner scanner;
  std::unique_ptr<UsageWindow> window;

  void SetUp() override { Open(); }
  // Opens a window on a new scan, replacing the one held. The view memory is handed over before
  // show(), so a remembered choice already holds when the window first appears. With the default
  // argument there is no storage behind it. Tests that open a second time reset the window first,
  // because the assignment alone would build the new window while the old one still lives.
  void Open(const UsageViewMemory& memory = {}) {
    window = std::make_unique<UsageWindow>(UsageWindow::Drive{"D: (/home)", "/home", kUsed}, scanner, nullptr);
    window->RememberViewIn(memory);
    window->resize(900, 500);
    window->show();
    ASSERT_TRUE(testing::WaitForExposed(*window));
  }
  testing::ScriptedUsageScan& Scan() { return *scanner.last; }
  UsageTreeModel& Model() { return *window->Model(); }
  TreemapView& Map() { return *window->Map(); }
  // Always column 0. Comparing two QModelIndex values compares their columns too, so an index from
  // another column of the same row would not equal the ones the treemap and currentIndex() are
  // checked against.
  QModelIndex Row(int row, const QModelIndex& parent) { return Model().index(row, 0, parent); }
  // Plays one step of a scan: the listing is put in place first, then TakeNews() makes the window
  // read it, and processEvents() lets the work that was queued finish before the test looks. The
  // folder number is the id given in the parent's entry, so Send(1, ...) fills "user" from
  // SendRoot(); 0 is the scanned folder itself.
  void Send(std::uint32_t folder, std::vector<UsageEntry> entries) {
    Scan().listings[folder].entries = std::move(entries);
    // The scanned folder has no parent entry to carry its totals, so they come with its own
    // listing. They stay at 100000 whatever entries are sent.
    if (folder == 0) Scan().listings[0].self = Entry(UsageEntryKind::kFolder, "/home", 100000, 500, 0, kHasEntries);
    window->TakeNews();
    QApplication::processEvents();
  }
  // The three sizes add up to the folder's 100000, which makes their shares exactly 60, 30 and 10
  // percent. The entry for the other drive has size 0.
  void SendRoot() {
    Send(0, {Entry(UsageEntryKind::kFolder, "user", 60000, 400, 1, kHasEntries),
             Entry(UsageEntryKind::kFile, "disk.img", 30000, 1), Entry(UsageEntryKind::kFile, "notes", 10000, 1),
             Entry(UsageEntryKind::kOtherDrive, "nas", 0, 0, 2)});
  }
  // Pixels covered by the tile. The width is cast before multiplying so that ratios of two areas
  // are not cut to whole numbers.
  double Area(const QModelIndex& index) {
    const QRect rect = Map().TileRect(index);
    return static_cast<double>(rect.width()) * rect.height();
  }
};

TEST_F(UsageViewsTest, TheTreemapPicturesTheFolderAndNestsOpenFolders) {
  SendRoot();
  const QModelIndex root = Model().RootIndex();
  EXPECT_EQ(Map().Root(), root);
  EXPECT_EQ(Map().TileCount(), 3);  // another drive takes no room
  const double whole = static_cast<double>(Map().width()) * Map().height();
  // 60000 of the folder's 100000 is 0.6. The tolerance allows for tiles that end on whole pixels.
  EXPECT_NEAR(Area(Row(0, root)) / whole, 0.6, 0.02);
  EXPECT_NEAR(Area(Row(1, root)) / whole, 0.3, 0.02);
  EXPECT_NEAR(Area(Row(2, root)) / whole, 0.1, 0.02);

  // An open folder's entries lie inside its rectangle.
  window->Tree()->expand(Row(0, root));
  // Answers for folder id 1, which is "user". Its two entries add up to the folder's 60000.
  Send(1, {Entry(UsageEntryKind::kFolder, "docs", 40000, 300, 3, kHasEntries),
           Entry(UsageEntryKind::kFile, "photo", 20000, 1)});
  const QModelIndex user = Row(0, root);
  // The three tiles of the scanned folder stay and the two entries of "user" join them: 3 + 2.
  EXPECT_EQ(Map().TileCount(), 5);
  EXPECT_TRUE(Map().TileRect(user).contains(Map().TileRect(Row(0, user))));
  EXPECT_TRUE(Map().TileRect(user).contains(Map().TileRect(Row(1, user))));
  // 40000 to 20000 gives 2. The margin is wide because these nested tiles are small, so whole
  // pixels weigh more in the ratio.
  EXPECT_NEAR(Area(Row(0, user)) / Area(Row(1, user)), 2.0, 0.3);
  // The same point lies in the tile of "user" as well; the innermost entry has to win.
  EXPECT_EQ(Map().IndexAt(Map().TileRect(Row(1, user)).center()), Row(1, user));

  // Hovering tells the name and the size.
  const QPoint place = Map().TileRect(Row(1, root)).center();
  QHelpEvent hover(QEvent::ToolTip, place, Map().mapToGlobal(place));
  QApplication::sendEvent(&Map(), &hover);
  // 30000 / 1024 = 29.3, so sizes are bytes and are shown in units of 1024.
  EXPECT_EQ(QToolTip::text(), "disk.img\n29.3 KB");
  QToolTip::hideText();
}

TEST_F(UsageViewsTest, TheTreemapNestsItsLargeFoldersWithoutOpeningThemInTheTree) {
  SendRoot();
  const QModelIndex user = Row(0, Model().RootIndex());
  // Nothing was expanded in the tree, so it is the treemap that asks for the contents of "user".
  EXPECT_TRUE(Scan().watched.contains(1));
  Send(1, {Entry(UsageEntryKind::kFile, "photo", 40000, 1), Entry(UsageEntryKind::kFile, "song", 20000, 1)});
  EXPECT_FALSE(window->Tree()->isExpanded(user));
  // Must hold before the next line, which needs a valid index for the first child.
  ASSERT_EQ(Model().rowCount(user), 2);
  EXPECT_TRUE(Map().TileRect(user).contains(Map().TileRect(Row(0, user))));
  // Opened and closed in the tree, it stays nested in the treemap.
  window->Tree()->expand(user);
  // Collapsing ends the tree's interest in the folder while the treemap still shows it, so the
  // folder may not be released here.
  window->Tree()->collapse(user);
  // Sending the listing once more gives the window a further round of news in which it could drop
  // the folder; the checks after it show that it stays watched and filled.
  Send(1, {Entry(UsageEntryKind::kFile, "photo", 40000, 1), Entry(UsageEntryKind::kFile, "song", 20000, 1)});
  EXPECT_TRUE(Scan().watched.contains(1));
  EXPECT_EQ(Model().rowCount(user), 2);
  // Hidden, the treemap lets its folders go.
  window->ShowTreemap(false);
  // With the treemap hidden and the tree collapsed no view needs the folder, so the watch ends and
  // its rows leave the model.
  EXPECT_FALSE(Scan().watched.contains(1));
  EXPECT_EQ(Model().rowCount(user), 0);
}

TEST_F(UsageViewsTest, SelectingInOneSelectsInTheOther) {
  SendRoot();
  const QModelIndex root = Model().RootIndex();
  testing::MouseClick(&Map(), Map().TileRect(Row(2, root)).center());
  EXPECT_EQ(window->Tree()->currentIndex(), Row(2, root));
  PaintCount paints(Map());
  // The other direction: the treemap's outline cannot be read from outside, so a repaint stands as
  // the sign that it followed the tree.
  window->Tree()->setCurrentIndex(Row(1, root));
  ASSERT_TRUE(testing::WaitFor([&] { return paints.count > 0; }));  // the outline moved
}

TEST_F(UsageViewsTest, ADoubleClickLooksIntoAFolderAndBackspaceGoesBack) {
  SendRoot();
  const QModelIndex root = Model().RootIndex();
  const QPoint user = Map().TileRect(Row(0, root)).center();
  // Qt reports a double click as press, release, then MouseButtonDblClick in place of the second
  // press. The events are sent in that order so that the selecting click comes first, as it does
  // with a real mouse.
  testing::SendMouse(&Map(), QEvent::MouseButtonPress, user, Qt::LeftButton);
  testing::SendMouse(&Map(), QEvent::MouseButtonRelease, user, Qt::NoButton);
  testing::SendMouse(&Map(), QEvent::MouseButtonDblClick, user, Qt::LeftButton);
  EXPECT_EQ(Map().Root(), Row(0, root));
  EXPECT_TRUE(window->Tree()->isExpanded(Row(0, root)));  // so its listing is asked for
  EXPECT_TRUE(Scan().watched.contains(1));
  Send(1, {Entry(UsageEntryKind::kFile, "a", 40000, 1), Entry(UsageEntryKind::kFile, "b", 20000, 1)});
  // The folder now fills the treemap and has no tile of its own, which leaves just its two files.
  EXPECT_EQ(Map().TileCount(), 2);
  // "a" holds 40000 of the folder's 60000, so it covers two thirds of the treemap, give or take
  // one percent of the whole area.
  EXPECT_NEAR(Area(Row(0, Row(0, root))), Map().width() * Map().height() * 2 / 3.0,
              Map().width() * Map().height() / 100.0);

  // A file is not looked into.
  testing::SendMouse(&Map(), QEvent::MouseButtonDblClick, Map().rect().center(), Qt::LeftButton);
  // Both tiles are files, so whichever one lies under the centre, the root stays at "user".
  EXPECT_EQ(Map().Root(), Row(0, root));

  testing::KeyClick(&Map(), Qt::Key_Backspace);
  EXPECT_EQ(Map().Root(), root);
  testing::KeyClick(&Map(), Qt::Key_Backspace);  // the drive's folder is as far up as it goes
  EXPECT_EQ(Map().Root(), root);

  // Closing the folder in the tree takes a treemap inside it back out.
  Map().SetRoot(Row(0, root));
  window->Tree()->collapse(Row(0, root));
  // The treemap must not stay inside a folder whose contents the tree no longer keeps open.
  EXPECT_EQ(Map().Root(), root);
}

TEST_F(UsageViewsTest, NothingIsPaintedWhileNothingChanges) {
  SendRoot();
  ASSERT_TRUE(testing::WaitFor([&] { return Map().TileCount() == 3; }));
  // Lets the paints still due from the first listing run out, so that the counter below starts
  // from rest.
  testing::Wait(50);
  PaintCount paints(Map());
  SendRoot();  // the same listing again, as a running scan sends it
  testing::Wait(50);
  EXPECT_EQ(paints.count, 0);
  // The sum stays 100000, but "user" shrinks and "disk.img" grows, so the tiles have to move. This
  // also shows that the counter does see paints, without which the zero above would prove little.
  Send(0, {Entry(UsageEntryKind::kFolder, "user", 50000, 400, 1, kHasEntries),
           Entry(UsageEntryKind::kFile, "disk.img", 40000, 1), Entry(UsageEntryKind::kFile, "notes", 10000, 1)});
  ASSERT_TRUE(testing::WaitFor([&] { return paints.count > 0; }));
}

TEST_F(UsageViewsTest, TheViewChoiceHidesTheTreemapAndIsRemembered) {
  MemorySettingsStorage storage;
  // SetUp() opened its window without a storage, so it is replaced by one that has it.
  window.reset();
  Open({&storage, kIni});
  EXPECT_TRUE(Map().isVisible());
  EXPECT_TRUE(window->TreemapChoice()->isChecked());
  window->TreemapChoice()->trigger();
  EXPECT_FALSE(Map().isVisible());
  // Written as soon as the choice changes, while the window is still open.
  EXPECT_EQ(storage.files[kIni], "[What fills]\nTreemap=0\n");
  // A new window on the same storage shows that the choice is read back, not merely kept in the
  // old one.
  window.reset();
  Open({&storage, kIni});
  EXPECT_FALSE(Map().isVisible());
  EXPECT_FALSE(window->TreemapChoice()->isChecked());
  window->TreemapChoice()->trigger();
  EXPECT_TRUE(Map().isVisible());
  EXPECT_EQ(storage.files[kIni], "[What fills]\nTreemap=1\n");
}

TEST_F(UsageViewsTest, ANarrowWindowKeepsNamesReadableAndHintsWhatIsCut) {
  const std::string longName = "a folder with a name far longer than any column gives it room for";
  // The name is chosen too long for its column, so it is cut in the narrow window and its hint can
  // be tested further down.
  Send(0, {Entry(UsageEntryKind::kFolder, longName, 60000, 400, 1, kHasEntries)});
  for (const bool treemap : {true, false}) {
    SCOPED_TRACE(treemap ? "beside the treemap" : "without the treemap");
    window->ShowTreemap(treemap);
    window->resize(480, 400);
    QApplication::processEvents();
    const QHeaderView* header = window->Tree()->header();
    EXPECT_GE(header->sectionSize(UsageTreeModel::kName), window->Columns()->ReadableNameWidth());
    // The numbers gave way, each still as wide as a short number.
    EXPECT_LT(header->sectionSize(UsageTreeModel::kApparentSize),
              header->sectionSizeHint(UsageTreeModel::kApparentSize));
    // Measured in the tree's own font, so the limit follows whatever font the platform offers. The
    // loop starts at 1 to pass over the name column.
    const int shortNumber = window->Tree()->fontMetrics().horizontalAdvance(QStringLiteral("99.9 MB"));
    for (int column = 1; column < header->count(); ++column) EXPECT_GT(header->sectionSize(column), shortNumber);
  }
  // A wide window gives the name the room the numbers leave.
  window->resize(1400, 400);
  QApplication::processEvents();
  EXPECT_GT(window->Tree()->header()->sectionSize(UsageTreeModel::kName), 400);

  // Narrow again, because the wide window above had room to show texts whole. The treemap is still
  // hidden from the last round of the loop.
  window->resize(480, 400);
  QApplication::processEvents();
  const QModelIndex row = Row(0, Model().RootIndex());
  const QPoint place = window->Tree()->visualRect(row).center();
  QHelpEvent hover(QEvent::ToolTip, place, window->Tree()->viewport()->mapToGlobal(place));
  // Goes to the viewport, not to the tree: a scroll area takes the mouse events of its contents
  // there, and visualRect() is in viewport coordinates.
  QApplication::sendEvent(window->Tree()->viewport(), &hover);
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(longName));
  QToolTip::hideText();
  // A heading cut short shows whole.
  const QHeaderView* header = window->Tree()->header();
  const int heading = UsageTreeModel::kApparentSize;
  // Five pixels past the left edge keeps the point inside the section even when the column is
  // narrow.
  const QPoint at(header->sectionViewportPosition(heading) + 5, header->height() / 2);
  QHelpEvent headingHover(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
  QApplication::sendEvent(header->viewport(), &headingHover);
  EXPECT_EQ(QToolTip::text(), "Apparent size");
  QToolTip::hideText();
}

TEST_F(UsageViewsTest, TheEntrysMenuComesByKeyFromTheTreeAndTheTreemap) {
  SendRoot();
  const QModelIndex root = Model().RootIndex();
  window->Tree()->setCurrentIndex(Row(0, root));
  // The ampersands mark the mnemonics and are part of QAction::text(), so they belong in the
  // expected texts.
  const QStringList entryMenu{"&Open in File Manager", "&Copy Path"};
  EXPECT_EQ(MenuShownBy([&] {
              QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
              QApplication::sendEvent(window->Tree(), &shiftF10);
            }),
            entryMenu);
  EXPECT_EQ(MenuShownBy([&] {
              // The menu key arrives as a context menu event with the reason Keyboard. Its point
              // is just the tree's corner, so the entry has to come from the current row.
              QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                        window->Tree()->mapToGlobal(QPoint(1, 1)));
              QApplication::sendEvent(window->Tree(), &menuKey);
            }),
            entryMenu);
  EXPECT_EQ(MenuShownBy([&] {
              // The treemap has no selection set here; it follows the current entry chosen in the
              // tree above.
              QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
              QApplication::sendEvent(&Map(), &shiftF10);
            }),
            entryMenu);
  // A right click in the treemap makes its entry current first.
  const QPoint notes = Map().TileRect(Row(2, root)).center();
  EXPECT_EQ(MenuShownBy([&] {
              QContextMenuEvent click(QContextMenuEvent::Mouse, notes, Map().mapToGlobal(notes));
              QApplication::sendEvent(&Map(), &click);
            }),
            entryMenu);
  // Row 0 was current until the click, so row 2 can only come from the click itself.
  EXPECT_EQ(window->Tree()->currentIndex(), Row(2, root));

  // Esc closes the window from the treemap too.
  window->activateWindow();
  // Activation is asynchronous, and a widget gets the keyboard focus only while its window is
  // active, so setFocus() has to wait for it.
  ASSERT_TRUE(testing::WaitFor([&] { return window->isActiveWindow(); }));
  Map().setFocus();
  testing::KeyClick(&Map(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
}

TEST(UsageWindowPerDrive, AskingAgainRaisesTheDrivesWindow) {
  testing::ScriptedUsageScanner scanner;
  QWidget main;
  // A child window of another type, present so that the search for an open usage window has
  // something to pass over.
  auto* otherWindow = new QWidget(&main, Qt::Window);  // another of the main window's windows
  otherWindow->show();
  UsageWindow* first = OpenUsageWindow(&main, scanner, nullptr, "D: (/home)", "/home", kUsed);
  UsageWindow* again = OpenUsageWindow(&main, scanner, nullptr, "D: (/home)", "/home", kUsed);
  EXPECT_EQ(again, first);
  // The second call hands back the first window and starts no second scan.
  EXPECT_EQ(scanner.started.size(), 1U);
  UsageWindow* other = OpenUsageWindow(&main, scanner, nullptr, "C: (/)", "/", kUsed);
  EXPECT_NE(other, first);
  EXPECT_EQ(scanner.started.size(), 2U);
  // A closed window is not brought back: asking again opens a new one.
  first->close();
  // The old pointer is not used after close(). The count of started scans tells that the window is
  // new; comparing addresses could mislead, since a freed one may be used again.
  UsageWindow* afterClose = OpenUsageWindow(&main, scanner, nullptr, "D: (/home)", "/home", kUsed);
  EXPECT_TRUE(afterClose->isVisible());
  EXPECT_EQ(scanner.started.size(), 3U);
}

// The WCAG contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
  // Relative luminance from 0 for black to 1 for white. Each sRGB channel is first made linear,
  // then weighted by how bright the eye finds it; the weights add up to 1.
  const auto luminance = [](const QColor& colour) {
    const auto channel = [](double value) {
      return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
  };
  // Dividing the lighter by the darker makes the order of the arguments irrelevant and keeps the
  // ratio at 1 or more. Black on white gives 1.05 / 0.05 = 21.
  const double lighter = std::max(luminance(a), luminance(b));
  const double darker = std::min(luminance(a), luminance(b));
  return (lighter + 0.05) / (darker + 0.05);
}

TEST(TreemapColours, NamesAreReadableInLightAndDarkPalettes) {
  QPalette light(QColor(239, 239, 239));
  light.setColor(QPalette::Base, Qt::white);
  light.setColor(QPalette::Text, Qt::black);
  QPalette dark(QColor(49, 54, 59));
  dark.setColor(QPalette::Base, QColor(35, 38, 41));
  dark.setColor(QPalette::Text, QColor(239, 240, 241));
  // The third palette is the one the tests run under, so its colours depend on the platform.
  for (const QPalette& palette : {light, dark, QApplication::palette()}) {
    const TreemapColours colours(palette);
    for (std::uint8_t depth = 0; depth < TreemapColours::kHues; ++depth)
      for (const bool folder : {false, true}) {
        // 4.5 is the WCAG AA minimum for text of normal size. The depth is cast for the message
        // because a std::uint8_t would print as a character.
        EXPECT_GE(Contrast(colours.text, colours.For(depth, folder).fill), 4.5) << int(depth) << folder;
        EXPECT_NE(colours.For(depth, folder).frame, colours.For(depth, folder).fill);
      }
  }
}

}  // namespace
}  // namespace quarvelin
