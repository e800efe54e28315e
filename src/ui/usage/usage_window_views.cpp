// The window's views beside each other, the tree and the treemap, and the View menu.
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>

#include "settings/usage_view_settings.h"
#include "ui/controls/handler_guard.h"
#include "ui/usage/treemap_view.h"
#include "ui/usage/usage_tree_model.h"
#include "ui/usage/usage_window.h"

namespace quarvelin {
namespace {

// The most folders of the treemap's folder shown nested without being open in the tree, and the
// least room a folder needs to be one of them: each is listed again with every progress of the scan.
constexpr std::size_t kMostMapFolders = 24;
constexpr QSize kLeastMapFolderRoom(48, 32);
constexpr int kSplitterUnit = 1000;

// Whether folder is the index or one of the folders it is in.
bool HoldsOrIs(const QModelIndex& folder, QModelIndex index) {
  for (; index.isValid(); index = index.parent())
    if (index == folder) return true;
  return false;
}

}  // namespace

QWidget* UsageWindow::BuildViews() {
  map_ = new TreemapView(this);
  map_->SetModel(tree_->model(), tree_->selectionModel());
  map_->rootChosen = [this](const QModelIndex& folder) {
    ShowInTree(folder);
    ShowMapListings();
  };
  // The entry's menu is the tree's, whichever view asked for it.
  map_->menuAsked = [this](const QPoint& place) {
    emit tree_->customContextMenuRequested(tree_->viewport()->mapFromGlobal(place));
  };
  connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& folder) { FollowClosedFolder(folder); });

  auto* views = new QSplitter(Qt::Horizontal, this);
  views->setObjectName(QStringLiteral("UsageViews"));
  views->setChildrenCollapsible(false);
  views->addWidget(tree_);
  views->addWidget(map_);
  // The tree keeps the larger part, so that names stay readable in a narrow window.
  views->setStretchFactor(0, 3);
  views->setStretchFactor(1, 2);
  views->setSizes({3 * kSplitterUnit, 2 * kSplitterUnit});  // in proportion, whatever the window's width
  return views;
}

QMenuBar* UsageWindow::BuildMenuBar() {
  auto* bar = new QMenuBar(this);
  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  treemapShown_ = view->addAction(QStringLiteral("&Treemap"));
  treemapShown_->setCheckable(true);
  treemapShown_->setChecked(true);
  connect(treemapShown_, &QAction::triggered, this, [this](bool shown) {
    ShowTreemap(shown);
    if (memory_.storage != nullptr) RunHandler([&] { WriteTreemapShown(memory_.iniPath, *memory_.storage, shown); });
  });
  return bar;
}

void UsageWindow::RememberViewIn(const UsageViewMemory& memory) {
  memory_ = memory;
  if (memory_.storage != nullptr) ShowTreemap(ReadTreemapShown(memory_.iniPath, *memory_.storage));
}

void UsageWindow::ShowTreemap(bool shown) {
  treemapShown_->setChecked(shown);
  map_->setVisible(shown);
  ShowMapListings();
}

// The largest folders of the treemap's folder with room to show what they hold.
std::vector<QPersistentModelIndex> UsageWindow::MapFoldersWanted() {
  std::vector<QPersistentModelIndex> wanted;
  if (!scan_ || !map_->isVisible()) return wanted;
  const QModelIndex root = map_->Root();
  for (int row = 0; row < model_->rowCount(root) && wanted.size() < kMostMapFolders; ++row) {
    const QModelIndex folder = model_->index(row, 0, root);
    const UsageEntry* entry = model_->EntryAt(folder);
    if (entry == nullptr || entry->kind != UsageEntryKind::kFolder || (entry->flags & kHasEntries) == 0 ||
        tree_->isExpanded(folder))
      continue;  // an open folder is listed for the tree
    const QSize room = map_->TileRect(folder).size();
    if (room.width() >= kLeastMapFolderRoom.width() && room.height() >= kLeastMapFolderRoom.height())
      wanted.emplace_back(folder);
  }
  return wanted;
}

// Asks for the listings of the folders the treemap nests and shows them; lets go of the ones it no
// longer nests (unless the tree lists them).
void UsageWindow::ShowMapListings() {
  std::vector<QPersistentModelIndex> wanted = MapFoldersWanted();
  for (const QPersistentModelIndex& folder : mapFolders_) {
    const UsageEntry* entry = model_->EntryAt(folder);
    if (entry == nullptr || std::ranges::find(wanted, folder) != wanted.end() || tree_->isExpanded(folder)) continue;
    if (scan_ && std::ranges::find(watched_, std::pair<std::uint32_t, std::uint32_t>(entry->id, 0)) == watched_.end())
      scan_->Unwatch(entry->id);
    model_->ClearListing(folder);
  }
  mapFolders_ = std::move(wanted);
  for (const QPersistentModelIndex& folder : mapFolders_) {
    const UsageEntry* entry = model_->EntryAt(folder);
    if (entry == nullptr) continue;
    scan_->Watch(entry->id);  // asked once; later calls change nothing
    if (const UsageListing* listing = scan_->Listing(entry->id)) model_->SetListing(entry->id, 0, listing->entries);
  }
}

// The folder the treemap looks into is opened in the tree (which lists it) and made current there.
void UsageWindow::ShowInTree(const QModelIndex& folder) {
  for (QModelIndex open = folder; open.isValid(); open = open.parent()) tree_->expand(open);
  tree_->selectionModel()->setCurrentIndex(folder, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// A folder closed in the tree lets its listing go: a treemap looking into it goes back to the
// folder it is in.
void UsageWindow::FollowClosedFolder(const QModelIndex& folder) {
  if (folder.parent().isValid() && HoldsOrIs(folder, map_->Root())) map_->SetRoot(folder.parent());
}

}  // namespace quarvelin
