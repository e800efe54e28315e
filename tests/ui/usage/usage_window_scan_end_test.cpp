// The window of what fills a drive with a scripted scan: a scan that cannot go on, and rows that
// stand for several entries.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <vector>

#include "scripted_usage_scan.h"
#include "ui/controls/handler_guard.h"
#include "ui/usage/usage_tree_model.h"
#include "ui/usage/usage_window.h"

namespace quarvelin {
namespace {

// A broken scan helper is said once in the error box and on the status line.
TEST(UsageWindowScanEnd, ABrokenScanHelperIsOneErrorBox) {
  std::vector<QString> shown;
  SetErrorBoxSink([&](const QString& message) { shown.push_back(message); });
  testing::ScriptedUsageScanner scanner;
  UsageWindow window({"D: (/home)", "/home", 1000}, scanner, nullptr);
  scanner.last->progress.state = ScanProgress::State::kHelperFailed;
  scanner.last->progress.failure = "the scan helper /x/quarvelin-scan does not answer";
  scanner.last->alive = false;
  window.TakeNews();
  window.TakeNews();
  SetErrorBoxSink(nullptr);
  const QString message = "The drive cannot be scanned: the scan helper /x/quarvelin-scan does not answer";
  EXPECT_EQ(shown, std::vector<QString>{message});
  EXPECT_EQ(window.StatusLine()->text(), message);
  EXPECT_FALSE(window.StopButton()->isEnabled());
}

// The row "(N more)" of a long listing opens to the next part of it, asked from the place where
// the part above ended; grouped rows say in their hint what they hold and why.
TEST(UsageWindowGroups, TheRestOfALongListingOpens) {
  using testing::Entry;
  testing::ScriptedUsageScanner scanner;
  UsageWindow window({"D: (/home)", "/home", 1000000}, scanner, nullptr);
  testing::ScriptedUsageScan& scan = *scanner.last;
  UsageEntry smaller = Entry(UsageEntryKind::kSmallerFiles, "", 3000, 40, 64);
  scan.listings[0] = {
      Entry(UsageEntryKind::kFolder, "/home", 90000, 44, 0, kHasEntries),
      {Entry(UsageEntryKind::kFolder, "big", 50000, 2, 1, kHasEntries),
       Entry(UsageEntryKind::kFile, "disk.img", 20000, 1), Entry(UsageEntryKind::kMore, "", 17000, 41, 3)}};
  window.TakeNews();
  UsageTreeModel& model = *window.Model();
  const QModelIndex root = model.RootIndex();
  ASSERT_EQ(model.rowCount(root), 3);
  const QModelIndex more = model.index(2, 0, root);
  EXPECT_EQ(more.data().toString(), "(3 more)");
  EXPECT_TRUE(model.hasChildren(more));
  EXPECT_EQ(more.data(Qt::ToolTipRole).toString(),
            "The 3 entries after the largest ones listed above, each smaller than those; open to list the next 3");
  window.Tree()->expand(more);
  EXPECT_TRUE(scan.watchedLater.contains({0U, 2U}));
  scan.laterListings[{0U, 2U}] = {{}, {Entry(UsageEntryKind::kFolder, "mail", 10000, 1, 2, kHasEntries), smaller}};
  window.TakeNews();
  ASSERT_EQ(model.rowCount(more), 2);
  EXPECT_EQ(model.index(0, 0, more).data().toString(), "mail");
  EXPECT_EQ(model.index(0, 0, more).data(UsageTreeModel::kBytesRole).toULongLong(), 10000U);
  EXPECT_EQ(model.index(1, 0, more).data(Qt::ToolTipRole).toString().toStdString().rfind("Files under 64.0 KB each", 0),
            0U);
  // The bar is the share of the folder the row is in (also in the rest of a long listing), the
  // column the share of the drive's used space; the hint gives both.
  const QModelIndex big = model.index(0, UsageTreeModel::kShare, root);
  EXPECT_DOUBLE_EQ(big.data(UsageTreeModel::kFolderShareRole).toDouble(), 50000.0 / 90000.0);
  EXPECT_EQ(big.data().toString(), "5.0%");
  EXPECT_EQ(big.data(Qt::ToolTipRole).toString(), "5.0% of the drive's used space, 56% of /home");
  EXPECT_DOUBLE_EQ(model.index(0, 0, more).data(UsageTreeModel::kFolderShareRole).toDouble(), 10000.0 / 90000.0);
  EXPECT_DOUBLE_EQ(root.data(UsageTreeModel::kFolderShareRole).toDouble(), 90000.0 / 1000000.0);
  // A folder in the rest opens as any folder; closing the rest lets it go.
  window.Tree()->expand(model.index(0, 0, more));
  EXPECT_TRUE(scan.watched.contains(2));
  window.Tree()->collapse(more);
  EXPECT_FALSE(scan.watchedLater.contains({0U, 2U}));
  EXPECT_EQ(model.rowCount(more), 0);
}

}  // namespace
}  // namespace quarvelin
