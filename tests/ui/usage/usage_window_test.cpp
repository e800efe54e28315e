// The window of what fills a drive, on the offscreen platform, with a scripted scan.
#include "ui/usage/usage_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <memory>

#include "fake_file_manager.h"
#include "scripted_usage_scan.h"
#include "ui/usage/usage_tree_model.h"
#include "ui_events.h"

namespace quarvelin {
namespace {

using testing::Entry;

// The used bytes of the drive, against which shares are worked out: the root's 100000 bytes are
// 50% and a folder of 80000 is 40%.
constexpr std::uint64_t kUsed = 200000;

// Holds a shown window over a scripted scan. The window is declared last and so destroyed first,
// while the scanner, the file manager and the flag its scan writes to still exist.
struct UsageWindowTest : ::testing::Test {
  testing::ScriptedUsageScanner scanner;
  testing::FakeFileManager fileManager;
  bool destroyed = false;
  std::unique_ptr<UsageWindow> window;

  void SetUp() override {
    // Must be set before the window is built, because the constructor already starts a scan. Scans
    // made later by F5 share the same flag, and nothing sets it back to false.
    scanner.make = [this] {
      auto scan = std::make_unique<testing::ScriptedUsageScan>();
      scan->destroyed = &destroyed;
      // These give the status text: 41,000,000,000 bytes divided by 1024 three times is 38.2 GB,
      // 412301 is grouped as "412 301", and 3100 ms is 3.1 s.
      scan->progress.totals = {41'000'000'000ULL, 0, 412301};
      scan->progress.elapsedMilliseconds = 3100;
      return scan;
    };
    window = std::make_unique<UsageWindow>(UsageWindow::Drive{"D: (/home)", "/home", kUsed}, scanner, &fileManager);
    window->show();
  }
  // Refers to the scan started last. Don't keep the reference across F5 or the end of the window,
  // since both destroy the scan.
  testing::ScriptedUsageScan& Scan() { return *scanner.last; }
  UsageTreeModel& Model() { return *window->Model(); }
  QModelIndex Row(int row, const QModelIndex& parent) { return Model().index(row, 0, parent); }
  QString Name(int row, const QModelIndex& parent) { return Row(row, parent).data().toString(); }
  // Replaces the whole root listing, id 0, and lets the window take it at once. The root's own
  // size stays 100000 whatever entries are passed.
  void SendRoot(std::vector<UsageEntry> entries) {
    Scan().listings[0] = {Entry(UsageEntryKind::kFolder, "/home", 100000, 500, 0, kHasEntries), std::move(entries)};
    window->TakeNews();
  }
};

TEST_F(UsageWindowTest, FillsInWhileTheScanRuns) {
  EXPECT_EQ(window->windowTitle(), "What fills D: (/home)");
  ASSERT_EQ(scanner.started, std::vector<std::string>{"/home"});
  // The root is watched from the start, without being expanded by the test.
  EXPECT_TRUE(Scan().watched.contains(0));
  EXPECT_EQ(window->StatusLine()->text(), "412 301 files, 38.2 GB, 3.1 s");
  EXPECT_TRUE(window->StopButton()->isEnabled());

  SendRoot({Entry(UsageEntryKind::kFolder, "user", 80000, 400, 1, kHasEntries | kUnfinished),
            Entry(UsageEntryKind::kFile, "disk.img", 15000, 1), Entry(UsageEntryKind::kOtherDrive, "nas", 0, 0, 2)});
  const QModelIndex root = Model().RootIndex();
  EXPECT_EQ(root.data().toString(), "/home");
  EXPECT_EQ(Model().index(0, UsageTreeModel::kShare).data().toString(), "50%");
  ASSERT_EQ(Model().rowCount(root), 3);
  EXPECT_EQ(Name(0, root), "user");
  EXPECT_EQ(Name(2, root), "nas (another drive, not counted)");
  // 80000 / 1024 is 78.1 KB, and 80000 of 200000 used bytes is 40%.
  EXPECT_EQ(Row(0, root).data(Qt::AccessibleTextRole).toString(), "user, 78.1 KB, 40% of the used space, 400 files");

  // An open folder stays open when the listing above it changes its order.
  window->Tree()->expand(Row(0, root));
  // Expanding a row asks the scan for that folder's listing by its id, the 1 given to "user"
  // above.
  EXPECT_TRUE(Scan().watched.contains(1));
  Scan().listings[1] = {{}, {Entry(UsageEntryKind::kFolder, "docs", 70000, 300, 3, kHasEntries)}};
  window->TakeNews();
  ASSERT_EQ(Model().rowCount(Row(0, root)), 1);
  SendRoot({Entry(UsageEntryKind::kFile, "disk.img", 150000, 1),
            Entry(UsageEntryKind::kFolder, "user", 90000, 400, 1, kHasEntries | kUnreadable)});
  ASSERT_EQ(Model().rowCount(root), 2);
  EXPECT_EQ(Name(0, root), "disk.img");
  EXPECT_EQ(Name(1, root), "user");
  // "user" moved from row 0 to row 1. Its open state and its child "docs" must follow the folder,
  // not the row number, so the index is fetched anew.
  EXPECT_TRUE(window->Tree()->isExpanded(Row(1, root)));
  EXPECT_EQ(Name(0, Row(1, root)), "docs");
  EXPECT_TRUE(Row(1, root).data(Qt::AccessibleTextRole).toString().endsWith(", some folders could not be read"));

  // Closed again: its rows and its listing are let go.
  window->Tree()->collapse(Row(1, root));
  EXPECT_FALSE(Scan().watched.contains(1));
  EXPECT_EQ(Model().rowCount(Row(1, root)), 0);

  Scan().progress.state = ScanProgress::State::kComplete;
  Scan().progress.unreadableFolders = 17;
  window->TakeNews();
  // Once complete, the line drops the size and names the unreadable folders instead.
  EXPECT_EQ(window->StatusLine()->text(), "412 301 files in 3.1 s; 17 folders could not be read");
  EXPECT_FALSE(window->StopButton()->isEnabled());
}

TEST_F(UsageWindowTest, StopKeepsWhatWasReadAndClosingEndsTheScan) {
  window->StopButton()->click();
  // Stopping asks the scan to stop but keeps the object alive; only the end of the window destroys
  // it, as the flag shows below.
  EXPECT_EQ(Scan().stops, 1);
  EXPECT_TRUE(window->StatusLine()->text().startsWith("Stopped after 412 301 files"));
  EXPECT_FALSE(window->StopButton()->isEnabled());
  EXPECT_FALSE(destroyed);
  window.reset();
  EXPECT_TRUE(destroyed);
}

TEST_F(UsageWindowTest, F5ScansAgainAndEscCloses) {
  // Gives the first scan a row, so that the empty model after F5 proves the old rows were cleared.
  SendRoot({Entry(UsageEntryKind::kFolder, "user", 80000, 400, 1, kHasEntries)});
  testing::ScriptedUsageScan* first = scanner.last;
  (void)first;
  window->activateWindow();
  ASSERT_TRUE(testing::WaitForExposed(*window));
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QKeyEvent f5Up(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
  QApplication::sendEvent(window->Tree(), &f5);
  QApplication::sendEvent(window->Tree(), &f5Up);
  QApplication::processEvents();
  EXPECT_TRUE(destroyed);  // the first scan was ended
  EXPECT_EQ(scanner.started.size(), 2U);
  EXPECT_EQ(Model().rowCount(Model().RootIndex()), 0);  // the new scan has sent nothing yet
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Esc may only hide the window: the fixture still owns it, and its visibility is read
  // afterwards.
  QApplication::sendEvent(window->Tree(), &esc);
  QApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(UsageWindowTest, EnterOpensTheFolderAndCopyTakesItsPath) {
  // The byte 0xff is never valid in UTF-8, so this name cannot pass through text unchanged. The
  // file manager must get the raw byte, while the clipboard shows it as the four characters \xff.
  SendRoot({Entry(UsageEntryKind::kFolder, "bad\xff name", 80000, 400, 1, kHasEntries),
            Entry(UsageEntryKind::kFile, "file", 1000, 1)});
  const QModelIndex root = Model().RootIndex();
  window->Tree()->setCurrentIndex(Row(0, root));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(window->Tree(), &enter);
  ASSERT_EQ(fileManager.opened.size(), 1U);
  EXPECT_EQ(fileManager.opened[0], "/home/bad\xff name");  // its real bytes
  window->CopyCurrentPath();
  EXPECT_EQ(QApplication::clipboard()->text(), "/home/bad\\xff name");
  // A file is not opened.
  window->Tree()->setCurrentIndex(Row(1, root));
  window->OpenCurrentFolder();
  // Still one: with a file as the current row the call does nothing.
  EXPECT_EQ(fileManager.opened.size(), 1U);
}

TEST(UsageWindowStart, AScanThatCannotStartSaysWhy) {
  testing::ScriptedUsageScanner scanner;
  // Set before the window is built, as the start fails inside the constructor. The reason is on
  // the status line right away, without a call to TakeNews.
  scanner.failure = "cannot start the scan helper '/x': No such file or directory";
  UsageWindow window({"D: (/home)", "/home", kUsed}, scanner, nullptr);
  EXPECT_EQ(window.StatusLine()->text(),
            "The drive cannot be scanned: cannot start the scan helper '/x': No such file or directory");
  EXPECT_FALSE(window.StopButton()->isEnabled());
}

}  // namespace
}  // namespace quarvelin
