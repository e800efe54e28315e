// The window's views beside each other, the tree and the treemap, and the View menu.
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTreeView>

#include "settings/usage_view_settings.h"
#include "ui/controls/handler_guard.h"
#include "ui/usage/treemap_view.h"
#include "ui/usage/usage_window.h"

namespace quarvelin {
namespace {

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
  map_->rootChosen = [this](const QModelIndex& folder) { ShowInTree(folder); };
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
