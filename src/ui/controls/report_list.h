#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <cstddef>
#include <vector>

namespace quarvelin {

struct ReportColumn {
  QString caption;
  int width = 0;
  Qt::Alignment alignment = Qt::AlignLeft;
};

// A report-style list: rows of a caption and sub items in columns, an icon per row taken by
// index from a small-image list, at most one selected row, and a hint for the whole list.
// - The selection can be set, cleared and counted from code; it stays visible without focus;
//   a click on empty space clears it, as in the platform's lists.
// - Setting a text or icon a row already shows changes nothing and repaints nothing.
// - BeginUpdate/EndUpdate bracket a batch of changes. Repaints are posted and merged until
//   control returns to the event loop, so a batch that does not return to it repaints at most
//   once; EndUpdate of the outermost bracket lays the rows out once for the batch.
// - Click is raised when a left click ends in the list (after the selection has followed it);
//   KeyUp when a key is released while the list has the focus; DblClick when a row is
//   double-clicked with the left button (after the selection has followed the first click).
// - Assistive tools see a table of cells (report_list_accessible.cpp): a row's first cell is read as
//   the row's reading where one is set (the whole row in words), its other cells by their texts with
//   the reading as description; a cell's only action is what a click on it does.
// Rows, texts, icons and selection are readable through the QTreeWidget items; rowCount,
// selectedRow and the hint (tool tip) are Qt properties.
class ReportList : public QTreeWidget {
  Q_OBJECT
  Q_PROPERTY(int rowCount READ RowCount)
  Q_PROPERTY(int selectedRow READ SelectedRow)
  Q_PROPERTY(bool gridLines READ GridLines WRITE SetGridLines)

 public:
  explicit ReportList(QWidget* parent = nullptr);

  void SetColumns(const std::vector<ReportColumn>& columns);
  void SetHeadersVisible(bool visible);
  bool GridLines() const { return gridLines_; }
  void SetGridLines(bool on);
  void SetSmallImages(std::vector<QIcon> images);
  bool HasSmallImages() const { return !images_.empty(); }

  int RowCount() const { return topLevelItemCount(); }
  // Appends a row with the caption and empty sub items; returns its position.
  int AddRow(const QString& caption);
  void Clear();
  QString Caption(int row) const;
  void SetCaption(int row, const QString& caption);
  QString SubItem(int row, int index) const;
  void SetSubItem(int row, int index, const QString& text);
  int IconIndex(int row) const;
  void SetIconIndex(int row, int imageIndex);
  // What screen readers say for the whole row; empty until set. `key` stands for what the reading
  // is made of: `compose` makes it only when the key differs from the one the reading was made for,
  // so an unchanged row costs no text.
  template <typename Compose>
  void SetRowReading(int row, std::size_t key, Compose&& compose) {
    if (!HasReadingKey(row, key)) SetReading(row, key, compose());
  }
  QString RowReading(int row) const;
  // The first row, from the top, whose caption begins with `prefix`; -1 when none does.
  int FindCaptionPrefix(const QString& prefix) const;

  bool Selected(int row) const;
  void SetSelected(int row, bool selected);
  int SelectedCount() const;
  int SelectedRow() const;

  // Does what a left click on the row does: selects it and raises Click.
  void ClickRow(int row);

  void BeginUpdate() { ++updateDepth_; }
  void EndUpdate();

  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint);

 signals:
  void Click();
  void KeyUp(int key);
  void DblClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  QTreeWidgetItem* Row(int row) const { return topLevelItem(row); }
  bool HasReadingKey(int row, std::size_t key) const;
  void SetReading(int row, std::size_t key, const QString& reading);
  void KeepSelectionVisibleWithoutFocus();

  std::vector<QIcon> images_;
  std::vector<Qt::Alignment> alignments_;
  bool gridLines_ = false;
  bool clickPressed_ = false;
  int updateDepth_ = 0;
};

// Brackets a batch of changes to a list: BeginUpdate now, EndUpdate on every way out.
class ListUpdate {
 public:
  explicit ListUpdate(ReportList& list) : list_(list) { list_.BeginUpdate(); }
  ~ListUpdate() { list_.EndUpdate(); }
  ListUpdate(const ListUpdate&) = delete;
  ListUpdate& operator=(const ListUpdate&) = delete;

 private:
  ReportList& list_;
};

}  // namespace quarvelin
