/*
 * Turns one folder of the model into a flat list of tiles and answers painting, hovering, clicks
 * and keys from that list. Model signals only mark the list stale; a zero timer, the next paint or
 * the next lookup then rebuilds it through LayOutNow, which calls LayOut folder by folder. A tile
 * holds a plain model index, so whatever reads the tiles calls LayOutNow first. The current entry
 * lives in the shared selection model, while the folder shown is kept here as a persistent index.
 */
#include "ui/usage/treemap_view.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <array>
#include <cmath>

#include "drives/treemap_layout.h"
#include "ui/usage/treemap_colours.h"
#include "ui/usage/usage_tree_model.h"

namespace quarvelin {
namespace {

constexpr int kInset = 2;         // between a folder's frame and its entries
constexpr int kPadding = 3;       // between a rectangle's edge and its name
constexpr int kSmallestNest = 6;  // a folder smaller inside than this shows no entries
// Tiles at this depth are drawn but not entered, which bounds the recursion in LayOut.
constexpr std::uint8_t kDeepest = 32;

// The rectangle on whole pixels, its edges rounded, so that neighbours share their edges exactly.
QRect Snapped(const TreemapRect& rect) {
  // The right edge is rounded, not the width: x 10.4 and width 5.3 give 10 to 16, and a neighbour
  // starting at 15.7 also starts at 16. A width rounded by itself would be 5 and leave a gap.
  const auto left = static_cast<int>(std::lround(rect.x));
  const auto top = static_cast<int>(std::lround(rect.y));
  const auto right = static_cast<int>(std::lround(rect.x + rect.width));
  const auto bottom = static_cast<int>(std::lround(rect.y + rect.height));
  return {left, top, right - left, bottom - top};
}

}  // namespace

TreemapView::TreemapView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("UsageTreemap"));
  setAccessibleName(QStringLiteral("Treemap of the folder, a rectangle per entry sized by its size on disk"));
  setFocusPolicy(Qt::StrongFocus);
  // Qt does not clear the area before a paint, so paintEvent has to cover all of it, background
  // included.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 120);
}

void TreemapView::SetModel(QAbstractItemModel* model, QItemSelectionModel* selection) {
  model_ = model;
  selection_ = selection;
  const auto changed = [this] { ModelChanged(); };
  // Both signals of a pair are needed. A lookup between them, for instance when the selection
  // moves off a row about to go, lays out the old rows and clears stale_; the second signal marks
  // the tiles stale again.
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, changed);
  connect(model, &QAbstractItemModel::modelReset, this, changed);
  connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, changed);
  connect(model, &QAbstractItemModel::layoutChanged, this, changed);
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, changed);
  connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
  connect(model, &QAbstractItemModel::rowsInserted, this, changed);
  connect(model, &QAbstractItemModel::rowsMoved, this, changed);
  connect(model, &QAbstractItemModel::dataChanged, this, changed);
  connect(selection, &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now, const QModelIndex& before) { CurrentMoved(now, before); });
  ModelChanged();
}

void TreemapView::SetRoot(const QModelIndex& folder) {
  // An invalid index stays invalid here, which makes Root() fall back to the first row.
  root_ = folder.siblingAtColumn(0);
  ModelChanged();
}

QModelIndex TreemapView::Root() const {
  // The persistent index turns invalid when its row is removed or the model is reset, so the map
  // then returns to the first row by itself.
  if (root_.isValid()) return root_;
  return model_ != nullptr ? model_->index(0, 0) : QModelIndex();
}

// Many changes come together while the scan fills in: they are laid out once, after them.
void TreemapView::ModelChanged() {
  stale_ = true;
  if (laidOutPending_ || !isVisible()) return;  // a hidden map is laid out when it is painted
  laidOutPending_ = true;
  // The timer fires once control is back in the event loop, so a burst of signals costs one
  // layout. If a paint or lookup has laid out meanwhile, LayOutNow finds nothing stale and
  // returns.
  QTimer::singleShot(0, this, [this] {
    laidOutPending_ = false;
    LayOutNow(true);
  });
}

void TreemapView::LayOutNow(bool repaint) {
  if (!stale_) return;
  stale_ = false;
  std::vector<Tile> fresh;
  fresh.reserve(tiles_.size());
  if (model_ != nullptr && Root().isValid()) LayOut(Root(), QRectF(rect()), 0, fresh);
  // LooksLike leaves the index out: rows may have moved while the picture stayed the same. The new
  // tiles are therefore stored even when nothing needs painting, or lookups would return old
  // indexes.
  const bool same = std::equal(fresh.begin(), fresh.end(), tiles_.begin(), tiles_.end(),
                               [](const Tile& a, const Tile& b) { return a.LooksLike(b); });
  tiles_ = std::move(fresh);
  if (!same && repaint) update();
}

void TreemapView::LayOut(const QModelIndex& folder, const QRectF& area, std::uint8_t depth,
                         std::vector<Tile>& tiles) const {
  const int rows = model_->rowCount(folder);
  if (rows <= 0) return;
  std::vector<std::uint64_t> sizes(static_cast<std::size_t>(rows));
  // An entry without a size, such as another drive, gives an invalid value here and counts as 0.
  for (int row = 0; row < rows; ++row)
    sizes[static_cast<std::size_t>(row)] = model_->index(row, 0, folder).data(UsageTreeModel::kBytesRole).toULongLong();
  // The rectangles are read back by row number, so there must be one per size, in the same order.
  const std::vector<TreemapRect> rects = SquarifiedLayout(sizes, {area.x(), area.y(), area.width(), area.height()});
  const int line = fontMetrics().height();
  for (int row = 0; row < rows; ++row) {
    const QRect rect = Snapped(rects[static_cast<std::size_t>(row)]);
    // An entry that rounds to no pixels gets no tile, and neither do the entries inside it.
    if (rect.isEmpty()) continue;
    const QModelIndex index = model_->index(row, 0, folder);
    Tile tile{rect, index, FittedLabel(index, rect), depth, model_->hasChildren(index)};
    const bool nests = tile.folder && depth < kDeepest && model_->rowCount(index) > 0;
    // Read before the tile is moved into the list, since the move may empty its label.
    const int header = tile.label.isEmpty() ? 0 : line;
    // A folder goes in before its entries: painting in list order then draws the entries on top,
    // and TileAt can search from the end.
    tiles.push_back(std::move(tile));
    // With a 15 pixel line, a named folder of 100 by 60 leaves 96 by 41 for its entries: 2 off
    // each side, and 15 more at the top for the name.
    const QRectF inner = QRectF(rect).adjusted(kInset, kInset + header, -kInset, -kInset);
    if (nests && inner.width() >= kSmallestNest && inner.height() >= kSmallestNest)
      LayOut(index, inner, static_cast<std::uint8_t>(depth + 1), tiles);
  }
}

// The name as far as it fits on one line of the rectangle, shortened with "…"; nothing where too
// little of it would show.
QString TreemapView::FittedLabel(const QModelIndex& index, const QRect& rect) const {
  const QFontMetrics metrics = fontMetrics();
  const int room = rect.width() - 2 * kPadding;
  if (rect.height() < metrics.height() + 2 || room < 3 * metrics.averageCharWidth()) return {};
  const QString name = index.data().toString();
  const QString fitted = metrics.elidedText(name, Qt::ElideRight, room);
  // "Documents" cut to "Do…" has three characters and is dropped, "Doc…" is kept. A short name
  // that fits whole, such as "tmp", equals its fitted text and stays.
  return fitted.size() < 4 && fitted != name ? QString() : fitted;
}

// The pointer leads into tiles_ and holds only until the next layout.
const TreemapView::Tile* TreemapView::TileAt(const QPoint& place) {
  LayOutNow(true);
  // Entries come after the folder they are in: the last one holding the place is the innermost.
  for (auto tile = tiles_.rbegin(); tile != tiles_.rend(); ++tile)
    if (tile->rect.contains(place)) return &*tile;
  return nullptr;
}

const TreemapView::Tile* TreemapView::TileOf(const QModelIndex& index) {
  LayOutNow(true);
  // Tiles hold indexes of column 0, while the selection's current index may be in another column
  // of the row.
  const QModelIndex first = index.siblingAtColumn(0);
  for (const Tile& tile : tiles_)
    if (tile.index == first) return &tile;
  return nullptr;
}

QModelIndex TreemapView::IndexAt(const QPoint& place) {
  const Tile* tile = TileAt(place);
  return tile != nullptr ? tile->index : QModelIndex();
}

QRect TreemapView::TileRect(const QModelIndex& index) {
  const Tile* tile = TileOf(index);
  return tile != nullptr ? tile->rect : QRect();
}

int TreemapView::TileCount() {
  LayOutNow(true);
  return static_cast<int>(tiles_.size());
}

QString TreemapView::HoverText(const QModelIndex& index) {
  return QStringLiteral("%1\n%2").arg(index.siblingAtColumn(UsageTreeModel::kName).data().toString(),
                                      index.siblingAtColumn(UsageTreeModel::kSize).data().toString());
}

void TreemapView::paintEvent(QPaintEvent* event) {
  // The paint is already under way, so no further one is asked for. The lookup of the current tile
  // below then finds the layout fresh.
  LayOutNow(false);
  QPainter painter(this);
  const TreemapColours colours(palette());
  painter.fillRect(event->rect(), colours.background);
  const QRect dirty = event->rect();
  for (const Tile& tile : tiles_)
    if (tile.rect.intersects(dirty)) PaintTile(painter, tile, colours);
  // Drawn after all the tiles, or the entries nested in the current folder would cover its
  // outline.
  if (const Tile* current = selection_ != nullptr ? TileOf(selection_->currentIndex()) : nullptr) {
    painter.setPen(QPen(colours.current, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path; moving the path in by 1 keeps the outline inside
    // the tile, so repainting the tile's rectangle is enough to remove it.
    painter.drawRect(QRectF(current->rect).adjusted(1, 1, -1, -1));
  }
}

void TreemapView::PaintTile(QPainter& painter, const Tile& tile, const TreemapColours& colours) const {
  const TreemapColours::Pair& pair = colours.For(tile.depth, tile.folder);
  painter.fillRect(tile.rect, pair.fill);
  // In a tile only 2 pixels wide or high the frame would cover the whole fill and hide its colour.
  if (tile.rect.width() > 2 && tile.rect.height() > 2) {
    painter.setPen(pair.frame);
    // A one pixel pen draws one pixel beyond the given width and height, so a tile 10 wide is
    // framed with 9.
    painter.drawRect(tile.rect.adjusted(0, 0, -1, -1));
  }
  if (!tile.label.isEmpty()) {
    painter.setPen(colours.text);
    painter.drawText(tile.rect.adjusted(kPadding, 1, -kPadding, -1), Qt::AlignLeft | Qt::AlignTop, tile.label);
  }
}

void TreemapView::resizeEvent(QResizeEvent* event) {
  // No update() is needed, as Qt sends a paint after a resize and that paint lays out.
  stale_ = true;
  QWidget::resizeEvent(event);
}

void TreemapView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    stale_ = true;
    // Asked for outright, because a new palette leaves the tiles looking alike and LayOutNow would
    // see no reason to paint.
    update();
  }
  QWidget::changeEvent(event);
}

bool TreemapView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const Tile* tile = TileAt(help->pos())) {
      // With the tile's rectangle given, Qt hides the hint as soon as the mouse leaves the tile.
      QToolTip::showText(help->globalPos(), HoverText(tile->index), this, tile->rect);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

void TreemapView::CurrentMoved(const QModelIndex& now, const QModelIndex& before) {
  // Only the two outlines are painted again.
  for (const QModelIndex& index : {before, now})
    if (const QRect rect = TileRect(index); !rect.isEmpty()) update(rect);
}

void TreemapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton) {
    GoUp();
    return;
  }
  const Tile* tile = TileAt(event->position().toPoint());
  // Replaces the selection with the entry's whole row. A click where there is no tile leaves it as
  // it was.
  if (tile != nullptr && selection_ != nullptr)
    selection_->setCurrentIndex(tile->index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QWidget::mousePressEvent(event);
}

void TreemapView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const Tile* tile = TileAt(event->position().toPoint())) LookInto(tile->index);
}

void TreemapView::keyPressEvent(QKeyEvent* event) {
  const bool alt = event->modifiers() == Qt::AltModifier;
  if (event->key() == Qt::Key_Backspace || (alt && event->key() == Qt::Key_Up)) {
    GoUp();
  } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && selection_ != nullptr) {
    LookInto(selection_->currentIndex());
  } else if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    const QRect current = selection_ != nullptr ? TileRect(selection_->currentIndex()) : QRect();
    // Asked from the keyboard, the menu opens at the middle of the current entry, or of the map
    // when that entry has no tile.
    AskMenu(current.isEmpty() ? rect().center() : current.center());
  } else {
    QWidget::keyPressEvent(event);
  }
}

void TreemapView::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Mouse) {
    const Tile* tile = TileAt(event->pos());
    if (tile != nullptr && selection_ != nullptr)
      selection_->setCurrentIndex(tile->index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A right click beside every tile still asks for the menu, with the current entry unchanged.
    AskMenu(event->pos());
    return;
  }
  const QRect current = selection_ != nullptr ? TileRect(selection_->currentIndex()) : QRect();
  AskMenu(current.isEmpty() ? rect().center() : current.center());
}

void TreemapView::AskMenu(const QPoint& place) {
  if (menuAsked) menuAsked(mapToGlobal(place));
}

void TreemapView::LookInto(const QModelIndex& index) {
  // The model reports children on column 0 only, while the current index may be in another column.
  // Rows that stand for the rest of a long listing have children too and can be looked into.
  if (model_ == nullptr || !index.isValid() || !model_->hasChildren(index.siblingAtColumn(0))) return;
  SetRoot(index);
  // Called after SetRoot, so the receiver sees the new folder in place. SetRoot by itself does not
  // call it.
  if (rootChosen) rootChosen(Root());
}

void TreemapView::GoUp() {
  const QModelIndex up = Root().parent();
  // The first row's parent is the invalid index, so going up ends there.
  if (!up.isValid()) return;
  SetRoot(up);
  if (rootChosen) rootChosen(Root());
}

}  // namespace quarvelin
