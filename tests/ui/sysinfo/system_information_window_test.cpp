// The System Information window: layout, RefreshSI's texts, opening, centring and its timer.
#include "ui/sysinfo/system_information_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <cstdint>
#include <memory>
#include <string>

#include "linux/registry_linux.h"
#include "modal_helpers.h"
#include "scripted_registry.h"
#include "scripted_system_facts.h"
#include "scripted_window_system.h"
#include "ui/sysinfo/open_windows.h"
#include "ui/sysinfo/refresh_si.h"

namespace quarvelin {
namespace {

// The fixture gives the window two hooks: one fills it by running RefreshSI over scripted sources,
// the other supplies the timer's period. Tests of the texts change a source and call Refresh
// directly, without opening the window. Tests of the opening go through OpenSystemInformation,
// which does not return until the window is closed, so their checks are handed to
// WhenModalLoopRuns first. The refreshes counter is shared by both paths and shows when and how
// often the hook ran.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Looks a control up by its object name. A missing one is reported without ending the test, and
// null is returned.
template <typename Control>
Control* Find(QWidget& window, const char* name) {
  auto* control = window.findChild<Control*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// The description is the row's caption, so the value in the second column is sub-item 0.
QString Value(ReportList* list, int row) { return list->SubItem(row, 0); }

// The next control that Tab moves to.
QWidget* NextTabStop(QWidget* control) {
  // The focus chain is a ring, so the walk ends when it is back at the start, and null means that
  // there is no other stop. Widgets inside the control itself, such as the parts of a list, are
  // passed over.
  for (QWidget* next = control->nextInFocusChain(); next != control; next = next->nextInFocusChain()) {
    if ((next->focusPolicy() & Qt::TabFocus) && !control->isAncestorOf(next)) return next;
  }
  return nullptr;
}

// Each test gets its own window and scripted sources. They are ordinary members, so a test changes
// them and refreshes to see the effect.
class SystemInformationWindow : public ::testing::Test {
 protected:
  SystemInformationWindow() {
    // In order: the load in percent, then total and free for RAM, swap and user space. This is 512
    // and 200 MiB, 1 GiB and 256 MiB, 128 and 127 TiB.
    system.memory = {37, 512 * kMiB, 200 * kMiB, 1 * kGiB, kGiB / 4, 128 * 1024 * kGiB, 127 * 1024 * kGiB};
    // Both hooks reach the fixture through this and read period when called, so a test can still
    // set it after the window is built.
    window = std::make_unique<TForm3>(SystemInformationHooks{[this] { Refresh(); }, [this] { return period; }});
  }

  void Refresh() {
    ++refreshes;
    RefreshSI(*window, totals, windowsName, services);
  }

  testing::ScriptedRegistry registry;
  testing::ScriptedVersionQuery version{kPlatformLinux};
  testing::ScriptedSystemFacts system;
  testing::ScriptedWindowSystem screen;
  // Built from the four members above and therefore declared after them, as members are
  // initialised in the order of declaration.
  SystemInformationServices services{registry, version, system, screen};
  // Free and used add up to the total: 576717 + 471859 = 1048576 KB, which is 1024 MB.
  FixedTotals totals{.totalKB = 1048576, .freeKB = 576717, .usedKB = 471859, .utilizationPercent = 45};
  std::string windowsName = "Debian GNU/Linux 12";
  int period = 2500;
  int refreshes = 0;
  // Declared last so that it is destroyed first, while the members its hooks use still exist.
  std::unique_ptr<TForm3> window;
};

TEST_F(SystemInformationWindow, IsLaidOutAsDesigned) {
  TForm3& form = *window;
  EXPECT_EQ(form.objectName(), "Form3");
  EXPECT_EQ(form.Caption(), "System Information");
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::Tool));
  EXPECT_EQ(form.ClientWidth(), 471);
  EXPECT_EQ(form.ClientHeight(), 286);
  EXPECT_EQ(form.Client()->palette().color(QPalette::Window), QColor(234, 213, 229));
  EXPECT_FALSE(form.isVisible());

  struct Place {
    const char* name;
    QRect rect;
  };
  // The two lists meet without a gap, 2 + 245 = 247, and the right one ends at 247 + 222 = 469,
  // leaving the same margin of 2 in the client width of 471. The gauges follow each other every 16
  // pixels.
  for (const Place& p :
       {Place{"Label2", {50, 9, 127, 13}}, Place{"Image1", {8, 8, 32, 32}}, Place{"Bevel1", {0, 48, 472, 2}},
        Place{"Gauge1", {136, 237, 177, 13}}, Place{"Gauge2", {136, 253, 177, 13}},
        Place{"Gauge3", {136, 269, 177, 13}}, Place{"Label6", {318, 258, 148, 19}},
        Place{"Label7", {334, 242, 124, 13}}, Place{"Bevel2", {318, 257, 148, 1}}, Place{"Image2", {110, 234, 16, 16}},
        Place{"Image3", {110, 250, 16, 16}}, Place{"Image4", {110, 268, 16, 13}}, Place{"ListView1", {2, 54, 245, 176}},
        Place{"Button1", {393, 12, 67, 24}}, Place{"ListView2", {247, 54, 222, 176}}}) {
    auto* control = Find<QWidget>(form, p.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), p.rect) << p.name;
    EXPECT_EQ(control->parentWidget(), form.Client()) << p.name;
  }
  // These labels take their size from their text, so only their positions are compared further
  // down.
  for (const char* name : {"Label1", "Label3", "Label4", "Label5"}) {
    auto* label = Find<Label>(form, name);
    EXPECT_TRUE(label->AutoSize()) << name;
    EXPECT_TRUE(label->font().bold()) << name;
    EXPECT_EQ(label->font().pixelSize(), 11) << name;
  }
  EXPECT_EQ(form.Label1->pos(), QPoint(50, 25));
  EXPECT_EQ(form.Label3->pos(), QPoint(8, 237));
  EXPECT_EQ(form.Label3->text(), "Disk Utilization:");
  EXPECT_EQ(form.Label4->text(), "RAM Usage:");
  EXPECT_EQ(form.Label5->text(), "Swap File Usage:");
  EXPECT_EQ(form.Label6->font().pixelSize(), 13);
  EXPECT_TRUE(form.Label6->font().bold());
  EXPECT_TRUE(form.Label6->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(form.Label7->text(), "Powered by:");
  EXPECT_FALSE(form.Label7->font().bold());
  EXPECT_TRUE(form.Label7->alignment() & Qt::AlignHCenter);
  for (Gauge* gauge : {form.Gauge1, form.Gauge2, form.Gauge3}) {
    EXPECT_EQ(gauge->Value(), 0);
    EXPECT_EQ(gauge->Color(), QColor(0, 0, 128));
  }
  for (Picture* picture : {form.Image1, form.Image2, form.Image3, form.Image4}) {
    EXPECT_FALSE(picture->pixmap().isNull());
  }

  EXPECT_EQ(form.Button1->text(), "Close");
  EXPECT_TRUE(form.Button1->font().bold());
  EXPECT_TRUE(form.Button1->isDefault());
  EXPECT_EQ(form.Button1->toolTip(), "Close System Information Window");
  // Together the three checks close the ring: button, left list, right list and back to the
  // button.
  EXPECT_EQ(NextTabStop(form.Button1), form.ListView1);
  EXPECT_EQ(NextTabStop(form.ListView1), form.ListView2);
  EXPECT_EQ(NextTabStop(form.ListView2), form.Button1);
  EXPECT_FALSE(form.Timer1->Enabled());
  // The designed period, which an opening replaces with the one from the hook.
  EXPECT_EQ(form.Timer1->Interval(), 3333);
}

TEST_F(SystemInformationWindow, CreationSetsTheHeadingAndTheLogosHint) {
  EXPECT_EQ(window->Label2->text(), "Quarvelin XP 2.32");
  EXPECT_EQ(window->Label1->text(), "Build on 2005.08.21.");
  const QStringList hint = window->Image1->Hint().split(QStringLiteral("\r\n"));
  ASSERT_EQ(hint.size(), 2);
  EXPECT_EQ(hint[0], "Quarvelin XP 2.32 (2005.08.21.)");
  // The hint's second line only has to be there; its wording is left open.
  EXPECT_FALSE(hint[1].isEmpty());
}

// Looks at the lists before any refresh: the descriptions are complete and the values are still
// placeholders. Empty entries mark the separators, rows 2, 4 and 7 on the left and rows 4 and 9 on
// the right.
TEST_F(SystemInformationWindow, ListsHaveTwelveRowsWithHiddenHeadersAndGridLines) {
  const QStringList left = {"Operating System:", "OS Version:",      "", "Screen Size:",      "",
                            "Computer Name:",    "User Name:",       "", "Total Disk Space:", "Total Disk Used:",
                            "Total Disk Free:",  "Disk Utilization:"};
  const QStringList right = {"Total RAM Space:",  "Total RAM Used:",  "Total RAM Free:",  "Physical Memory Usage:", "",
                             "Total Swap Space:", "Total Swap Used:", "Total Swap Free:", "Swap File Usage:",       "",
                             "User Space:",       "Free User Space:"};
  struct ListCase {
    ReportList* list;
    const QStringList& descriptions;
    int descriptionWidth;
  };
  for (const ListCase& c : {ListCase{window->ListView1, left, 105}, ListCase{window->ListView2, right, 130}}) {
    ASSERT_EQ(c.list->RowCount(), 12);
    EXPECT_TRUE(c.list->isHeaderHidden());
    EXPECT_TRUE(c.list->GridLines());
    EXPECT_EQ(c.list->columnCount(), 2);
    EXPECT_EQ(c.list->columnWidth(0), c.descriptionWidth);
    EXPECT_EQ(c.list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(c.list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(c.list->palette().color(QPalette::Base), QColor(Qt::white));
    // The scroll bar's range is known only after the layout, so the window is shown and its events
    // are handled before the range is read.
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(c.list->verticalScrollBar()->maximum(), 0) << "all twelve rows fit";
    window->hide();
    for (int row = 0; row < 12; ++row) {
      EXPECT_EQ(c.list->Caption(row), c.descriptions[row]) << row;
      // A separator has no placeholder either, which lets the user tell it from a value that is
      // not known yet.
      EXPECT_EQ(Value(c.list, row), c.descriptions[row].isEmpty() ? "" : "Unknown") << row;
    }
  }
}

// One refresh over the fixture's sources, checked row by row; the rows left out are the
// separators.
TEST_F(SystemInformationWindow, RefreshWritesEveryValueRow) {
  registry.Set("\\Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "5.1");
  Refresh();
  ReportList* left = window->ListView1;
  EXPECT_EQ(Value(left, 0), "Debian GNU/Linux 12");
  // The registry's 5.1 is ignored because the version query reports Linux as the platform.
  EXPECT_EQ(Value(left, 1), "6.1.0-18-amd64");
  EXPECT_EQ(Value(left, 3), "1024 x 768");
  EXPECT_EQ(Value(left, 5), "QUARVELIN-PC");
  EXPECT_EQ(Value(left, 6), "tester");
  EXPECT_EQ(Value(left, 8), "1 024 MB  (1 GB)");
  // 471859 / 1024 is 460.8 and the fraction is dropped; the free row turns 563.2 into 563 in the
  // same way.
  EXPECT_EQ(Value(left, 9), "460 MB");
  EXPECT_EQ(Value(left, 10), "563 MB");
  EXPECT_EQ(Value(left, 11), "45 %");

  ReportList* right = window->ListView2;
  // Total and used RAM show one more than the whole megabytes, 512 + 1 and 312 + 1, while free RAM
  // shows its plain 200.
  EXPECT_EQ(Value(right, 0), "513 MB");
  EXPECT_EQ(Value(right, 1), "313 MB");
  EXPECT_EQ(Value(right, 2), "200 MB");
  EXPECT_EQ(Value(right, 3), "37%");
  EXPECT_EQ(Value(right, 5), "1024 MB");
  EXPECT_EQ(Value(right, 6), "768 MB");
  EXPECT_EQ(Value(right, 7), "256 MB");
  // 768 of 1024 MB are in use.
  EXPECT_EQ(Value(right, 8), "75%");
  // 128 TiB is 128 * 1024 * 1024 MB.
  EXPECT_EQ(Value(right, 10), "134217728 MB");
  EXPECT_EQ(Value(right, 11), "133169152 MB");

  EXPECT_EQ(window->Gauge1->Value(), 45);
  EXPECT_EQ(window->Gauge2->Value(), 37);
  EXPECT_EQ(window->Gauge3->Value(), 75);
  EXPECT_EQ(window->Label6->text(), "Debian GNU/Linux 12");
  // All memory rows and gauges of one refresh come from a single reading, so they agree with each
  // other.
  EXPECT_EQ(system.memoryReads, 1);
}

// On the NT platform the version comes from the registry, so a changed value shows at the next
// refresh. The name in row 0 is handed in separately and stays.
TEST_F(SystemInformationWindow, TheVersionTextIsReadAgainAtEveryRefresh) {
  version.SetPlatformId(kPlatformWin32Nt);
  registry.Set("\\Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "5.1");
  windowsName = "Windows XP";
  Refresh();
  EXPECT_EQ(Value(window->ListView1, 1), "5.1");
  registry.Set("\\Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "");
  Refresh();
  // A value that is present but empty is shown as empty, not as "Unknown".
  EXPECT_EQ(Value(window->ListView1, 1), "");
  EXPECT_EQ(Value(window->ListView1, 0), "Windows XP");
}

struct MemoryCase {
  // Becomes part of the test's name, for which GoogleTest wants only letters, digits and
  // underscores.
  const char* label;
  MemoryStatus memory;
  QString ramSpace, ramUsed, ramFree, load, swapSpace, swapUsed, swapFree, swapUse;
  int swapGauge;
};

// Total and used RAM are the whole megabytes plus one, even for 0 used; free RAM and the swap
// sizes are only cut. In the last case a byte less than 1 MiB gives 0 + 1 = 1 in total but 0 free,
// and the swap in use, a byte less than half a MiB, shows as 0 MB yet as 25%. Swap use is rounded
// from the bytes with halves to even: 87.5 becomes 88 and 62.5 becomes 62.
const MemoryCase kMemoryCases[] = {
    {"HalfAGiBAllFree",
     {0, 512 * kMiB, 512 * kMiB, 0, 0, 0, 0},
     "513 MB",
     "1 MB",
     "512 MB",
     "0%",
     "0 MB",
     "0 MB",
     "0 MB",
     "0%",
     0},
    {"NotGrouped",
     {99, 4095 * kMiB, 0, 4095 * kMiB, 4095 * kMiB, 0, 0},
     "4096 MB",
     "4096 MB",
     "0 MB",
     "99%",
     "4095 MB",
     "0 MB",
     "4095 MB",
     "0%",
     0},
    {"TwentyFourGiBShowsItsRealSize",
     {25, 24 * kGiB, 18 * kGiB, 8 * kGiB, 8 * kGiB, 0, 0},
     "24577 MB",
     "6145 MB",
     "18432 MB",
     "25%",
     "8192 MB",
     "0 MB",
     "8192 MB",
     "0%",
     0},
    {"OneEighthSwapFree",
     {50, kGiB, kGiB / 2, 8 * kGiB, kGiB, 0, 0},
     "1025 MB",
     "513 MB",
     "512 MB",
     "50%",
     "8192 MB",
     "7168 MB",
     "1024 MB",
     "88%",
     88},
    {"ThreeEighthsSwapFree",
     {50, kGiB, kGiB / 2, 8 * kGiB, 3 * kGiB, 0, 0},
     "1025 MB",
     "513 MB",
     "512 MB",
     "50%",
     "8192 MB",
     "5120 MB",
     "3072 MB",
     "62%",
     62},
    {"WholeMbAreTruncated",
     {1, kMiB - 1, kMiB - 1, 2 * kMiB - 1, kMiB + kMiB / 2, 0, 0},
     "1 MB",
     "1 MB",
     "0 MB",
     "1%",
     "1 MB",
     "0 MB",
     "1 MB",
     "25%",
     25},
};

// Every case runs in a fixture of its own, so no text of an earlier case is left in the lists.
class RefreshMemory : public SystemInformationWindow, public ::testing::WithParamInterface<MemoryCase> {};

// The RAM load is shown as reported, while the swap percentage is worked out from the two sizes.
// The user space rows are not compared here.
TEST_P(RefreshMemory, ShowsWholeUngroupedMegabytes) {
  const MemoryCase& c = GetParam();
  system.memory = c.memory;
  Refresh();
  ReportList* right = window->ListView2;
  EXPECT_EQ(Value(right, 0), c.ramSpace);
  EXPECT_EQ(Value(right, 1), c.ramUsed);
  EXPECT_EQ(Value(right, 2), c.ramFree);
  EXPECT_EQ(Value(right, 3), c.load);
  EXPECT_EQ(Value(right, 5), c.swapSpace);
  EXPECT_EQ(Value(right, 6), c.swapUsed);
  EXPECT_EQ(Value(right, 7), c.swapFree);
  EXPECT_EQ(Value(right, 8), c.swapUse);
  EXPECT_EQ(window->Gauge3->Value(), c.swapGauge);
}

// The label takes the place of the running number in the test's name, so a failing case can be
// told at once.
INSTANTIATE_TEST_SUITE_P(Cases, RefreshMemory, ::testing::ValuesIn(kMemoryCases),
                         [](const auto& param) { return std::string(param.param.label); });

// The order in each case is total, free, used and percent in KB. Every row is cut to whole
// megabytes by itself, so rows need not add up: 583 + 440 is 1023 beside a total of 1 024. The
// gigabyte part appears at 1048576 KB and is still absent one KB below.
TEST_F(SystemInformationWindow, DiskRowsUseTheFixedTotalsAsTheyStand) {
  struct Case {
    FixedTotals totals;
    QString total, used, free, utilization;
  };
  for (const Case& c : {Case{{1048575, 1048575, 0, 0}, "1 023 MB", "0 MB", "1 023 MB", "0 %"},
                        Case{{1048576, 450888, 597688, 57}, "1 024 MB  (1 GB)", "583 MB", "440 MB", "57 %"},
                        Case{{0, 0, 0, 0}, "0 MB", "0 MB", "0 MB", "0 %"}}) {
    totals = c.totals;
    Refresh();
    EXPECT_EQ(Value(window->ListView1, 8), c.total);
    EXPECT_EQ(Value(window->ListView1, 9), c.used);
    EXPECT_EQ(Value(window->ListView1, 10), c.free);
    EXPECT_EQ(Value(window->ListView1, 11), c.utilization);
    // The gauge takes the percentage from the totals and does not work it out again.
    EXPECT_EQ(window->Gauge1->Value(), c.totals.utilizationPercent);
  }
}

// One name is missing and the other is one character too long; both end in the same text.
TEST_F(SystemInformationWindow, NamesTheSystemDoesNotGiveAreUnknown) {
  system.computerName.reset();
  system.userName = std::string(256, 'u');
  Refresh();
  EXPECT_EQ(Value(window->ListView1, 5), "Unknown");
  EXPECT_EQ(Value(window->ListView1, 6), "Unknown");
}

// Memory and disk totals grow before each refresh, so the value texts change every time while the
// separators and descriptions must not.
TEST_F(SystemInformationWindow, SeparatorsAndDescriptionsStayAsTheyAreThroughRefreshes) {
  for (int i = 0; i < 5; ++i) {
    system.memory.totalPhys += kGiB;
    totals.totalKB += 1024;
    Refresh();
  }
  for (int row : kLeftSeparatorRows) {
    EXPECT_EQ(window->ListView1->Caption(row), "") << row;
    EXPECT_EQ(Value(window->ListView1, row), "") << row;
  }
  for (int row : kRightSeparatorRows) {
    EXPECT_EQ(window->ListView2->Caption(row), "") << row;
    EXPECT_EQ(Value(window->ListView2, row), "") << row;
  }
  EXPECT_EQ(window->ListView1->Caption(0), "Operating System:");
  EXPECT_EQ(window->ListView2->Caption(11), "Free User Space:");
}

// A stand-in for the main window: the outer place and size are all the opening needs of it.
std::unique_ptr<Form> MainWindowAt(int left, int top) {
  auto main = std::make_unique<Form>(FormBorder::kSingle);
  main->SetClientSize(346, 168);
  main->SetPlace(left, top);
  return main;
}

// Centres by the outer sizes and limits each coordinate to 0. By the client sizes alone, a main
// window at (400, 300) gives 400 + (346 - 471) / 2 = 338, as the division drops the half, and 300
// + (168 - 286) / 2 = 241.
QPoint ExpectedPlace(const Form& main, const Form& window) {
  return {std::max(0, main.Left() + (main.Width() - window.Width()) / 2),
          std::max(0, main.Top() + (main.Height() - window.Height()) / 2)};
}

// Follows one opening from the first refresh to the stopped timer. The period is set only after
// the window was built, so the hook has to be asked at the opening.
TEST_F(SystemInformationWindow, OpeningRefreshesFirstCentresAndStartsTheTimerWithTheSlidersPeriod) {
  auto main = MainWindowAt(400, 300);
  period = 7000;
  testing::WhenModalLoopRuns(*window, [&] {
    // The refresh is already done when the window is first seen, so the user does not meet the
    // placeholders.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(Value(window->ListView1, 0), "Debian GNU/Linux 12");
    EXPECT_EQ(QPoint(window->Left(), window->Top()), ExpectedPlace(*main, *window));
    EXPECT_TRUE(window->Timer1->Enabled());
    EXPECT_EQ(window->Timer1->Interval(), 7000);
    // Sends the tick by hand instead of waiting for the 7000; it has to lead to the same refresh
    // hook.
    emit window->Timer1->Tick();
    EXPECT_EQ(refreshes, 2);
    window->Button1->click();
  });
  OpenSystemInformation(*window, *main);
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->Timer1->Enabled());
}

// Closing by the window frame gives Rejected and the button gives Accepted, and the timer has to
// be off after both.
TEST_F(SystemInformationWindow, EitherWayOfClosingStopsTheTimer) {
  auto main = MainWindowAt(400, 300);
  testing::WhenModalLoopRuns(*window, [&] { window->close(); });
  OpenSystemInformation(*window, *main);
  EXPECT_EQ(window->result(), QDialog::Rejected);
  EXPECT_FALSE(window->Timer1->Enabled());

  testing::WhenModalLoopRuns(*window, [&] {
    // The first closing stopped the timer, so this shows that a second opening starts it again.
    EXPECT_TRUE(window->Timer1->Enabled());
    window->Button1->setFocus();
    // Unlike click, this presses now and releases a little later from the event loop, so the loop
    // goes on after the callback has returned.
    window->Button1->animateClick();
  });
  OpenSystemInformation(*window, *main);
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_FALSE(window->Timer1->Enabled());
}

// Three openings of one window: moved by the user, centred again, and limited at the corner of the
// screen.
TEST_F(SystemInformationWindow, ComesUpCentredAtEveryOpeningAndNeverBelowZero) {
  auto main = MainWindowAt(500, 400);
  testing::WhenModalLoopRuns(*window, [&] {
    window->SetPlace(20, 30);  // the user moves it
    window->accept();
  });
  OpenSystemInformation(*window, *main);

  QPoint shownAt;
  testing::WhenModalLoopRuns(*window, [&] {
    shownAt = QPoint(window->Left(), window->Top());
    window->accept();
  });
  OpenSystemInformation(*window, *main);
  EXPECT_EQ(shownAt, ExpectedPlace(*main, *window));
  // The same place without the limit at 0, which shows that at (500, 400) the limit plays no part.
  EXPECT_EQ(shownAt,
            QPoint(500 + (main->Width() - window->Width()) / 2, 400 + (main->Height() - window->Height()) / 2));

  main->SetPlace(10, 5);  // near the top left corner: the window is larger than the main window
  testing::WhenModalLoopRuns(*window, [&] {
    shownAt = QPoint(window->Left(), window->Top());
    window->accept();
  });
  OpenSystemInformation(*window, *main);
  // By the client sizes the place would be 10 - 62 = -52 and 5 - 59 = -54.
  EXPECT_EQ(shownAt, QPoint(0, 0));
  // One refresh for each opening; every window closes long before its timer's first tick.
  EXPECT_EQ(refreshes, 3);
}

// The modal loop has to go on delivering the events of other windows' timers, shown here by a
// timer that belongs to the main window.
TEST_F(SystemInformationWindow, TheMainWindowsTimersKeepRunningWhileItIsOpen) {
  auto main = MainWindowAt(400, 300);
  // Declared after main and so destroyed before it; the other way round, main would delete a child
  // that lives on the stack.
  Timer mainRefresh(1, true, main.get());
  int ticks = 0;
  QObject::connect(&mainRefresh, &Timer::Tick, [&] { ++ticks; });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The window is closed only after three ticks, so the poll takes the place of
    // WhenModalLoopRuns, which acts as soon as the window is visible.
    if (ticks >= 3 && window->isVisible()) window->Button1->click();
  });
  poll.start(1);
  OpenSystemInformation(*window, *main);
  EXPECT_GE(ticks, 3);
}

}  // namespace
}  // namespace quarvelin
