#pragma once

#include <QPersistentModelIndex>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;

namespace quarvelin {

struct TreemapColours;

// A treemap of one folder of the tree (UsageTreeModel): a rectangle per entry, its area in
// proportion to the size on disk (UsageTreeModel::kBytesRole), the entries of folders whose
// listings are there nested inside their folder's rectangle, names where they fit. It shares the
// tree's selection: a click selects an entry, the current entry is outlined. Hovering tells an
// entry's name and size; a double click (or Enter) looks into a folder, Backspace or Alt+Up goes
// back up. It lays out again only when the model changes, and paints only when that changed what
// it shows.
class TreemapView final : public QWidget {
 public:
  explicit TreemapView(QWidget* parent = nullptr);

  void SetModel(QAbstractItemModel* model, QItemSelectionModel* selection);
  // The folder shown; an invalid index shows the model's first row (the drive's folder).
  void SetRoot(const QModelIndex& folder);
  QModelIndex Root() const;
  // Called when the user looked into a folder or went up (the new root).
  std::function<void(const QModelIndex&)> rootChosen;
  // Called when the user asks for an entry's menu (right click, Shift+F10, the Menu key), with the
  // entry made current and the place in global coordinates.
  std::function<void(const QPoint&)> menuAsked;

  // The entry drawn at a place (the innermost one), or an invalid index.
  QModelIndex IndexAt(const QPoint& place);
  // Where an entry is drawn; empty when it is not.
  QRect TileRect(const QModelIndex& index);
  // How many rectangles are drawn.
  int TileCount();
  // The text shown when hovering over the entry: its name and size on disk.
  static QString HoverText(const QModelIndex& index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Tile {
    QRect rect;
    QModelIndex index;
    QString label;  // empty where the name does not fit
    std::uint8_t depth = 0;
    bool folder = false;

    bool LooksLike(const Tile& other) const {
      return rect == other.rect && depth == other.depth && folder == other.folder && label == other.label;
    }
  };

  void ModelChanged();
  // Lays out again after a change; paints again when that changed what is shown and repaint is set.
  void LayOutNow(bool repaint);
  void LayOut(const QModelIndex& folder, const QRectF& area, std::uint8_t depth, std::vector<Tile>& tiles) const;
  QString FittedLabel(const QModelIndex& index, const QRect& rect) const;
  const Tile* TileAt(const QPoint& place);
  const Tile* TileOf(const QModelIndex& index);
  void CurrentMoved(const QModelIndex& now, const QModelIndex& before);
  void LookInto(const QModelIndex& index);
  void GoUp();
  void AskMenu(const QPoint& place);
  void PaintTile(QPainter& painter, const Tile& tile, const TreemapColours& colours) const;

  QAbstractItemModel* model_ = nullptr;
  QItemSelectionModel* selection_ = nullptr;
  QPersistentModelIndex root_;
  std::vector<Tile> tiles_;
  bool stale_ = true;            // the model changed since the last layout
  bool laidOutPending_ = false;  // a layout is due once the current changes are through
};

}  // namespace quarvelin
