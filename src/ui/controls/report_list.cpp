/*
 * Builds a flat, single-selection table on QTreeWidget, addressed by row number. SetColumns fixes
 * the columns that AddRow fills; setters compare with what the item holds before writing, so
 * refreshing unchanged rows costs no repaint. Icon index and reading key live in the first cell's
 * data and vanish with the row. Mouse and key overrides let the base class act first on releases
 * and double clicks, then raise the list's own signals.
 */
#include "ui/controls/report_list.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "ui/controls/report_list_accessible.h"

namespace quarvelin {
namespace {

constexpr int kIconRole = Qt::UserRole + 1;
constexpr int kReadingKeyRole = Qt::UserRole + 2;
constexpr int kSmallImageSize = 16;

// Rows as high as their text plus one pixel; in a list with small images at least as high as an
// image plus one pixel.
class RowHeightDelegate : public QStyledItemDelegate {
 public:
  explicit RowHeightDelegate(ReportList& list) : QStyledItemDelegate(&list), list_(list) {}
  // With small images and a font 13 pixels high a row is max(16, 13) + 1 = 17 pixels; without
  // images it is 14. The list is asked on each call because images are set after the delegate is
  // made.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int imageHeight = list_.HasSmallImages() ? kSmallImageSize : 0;
    size.setHeight(std::max(imageHeight, option.fontMetrics.height()) + 1);
    return size;
  }

 private:
  const ReportList& list_;
};

}  // namespace

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) {
  static const bool accessibleKnown = (QAccessible::installFactory(MakeReportListAccessible), true);
  (void)accessibleKnown;
  setRootIsDecorated(false);
  setIndentation(0);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(kSmallImageSize, kSmallImageSize));
  setItemDelegate(new RowHeightDelegate(*this));
  setAllColumnsShowFocus(true);
  setFocusPolicy(Qt::StrongFocus);
  header()->setSectionsClickable(false);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  KeepSelectionVisibleWithoutFocus();
}

// Qt paints selected rows from the Inactive colour group when the window is not active; copying
// the Active colours makes both look alike.
void ReportList::KeepSelectionVisibleWithoutFocus() {
  QPalette colours = palette();
  for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  }
  setPalette(colours);
}

// Must run before the first AddRow, which reads alignments_ for each column. Rows already in the
// list keep the alignment they were made with.
void ReportList::SetColumns(const std::vector<ReportColumn>& columns) {
  setColumnCount(static_cast<int>(columns.size()));
  alignments_.clear();
  QStringList captions;
  for (const ReportColumn& column : columns) captions << column.caption;
  setHeaderLabels(captions);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const auto& column = columns[static_cast<std::size_t>(i)];
    alignments_.push_back(column.alignment);
    headerItem()->setTextAlignment(i, column.alignment | Qt::AlignVCenter);
    setColumnWidth(i, column.width);
  }
}

void ReportList::SetHeadersVisible(bool visible) { setHeaderHidden(!visible); }

void ReportList::SetGridLines(bool on) {
  if (on == gridLines_) return;
  gridLines_ = on;
  viewport()->update();
}

// An index becomes an icon only in SetIconIndex, so rows that already have an index keep the icon
// they got then.
void ReportList::SetSmallImages(std::vector<QIcon> images) { images_ = std::move(images); }

int ReportList::AddRow(const QString& caption) {
  auto* item = new QTreeWidgetItem();  // owned by the list from addTopLevelItem on
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  for (int i = 0; i < columnCount(); ++i) {
    item->setTextAlignment(i, alignments_[static_cast<std::size_t>(i)] | Qt::AlignVCenter);
    item->setText(i, QString());
  }
  item->setText(0, caption);
  // Without this, an unset role would read as 0, and SetIconIndex(row, 0) on a new row would
  // return early without showing the first image.
  item->setData(0, kIconRole, -1);
  addTopLevelItem(item);
  return RowCount() - 1;
}

void ReportList::Clear() { clear(); }

QString ReportList::Caption(int row) const { return Row(row)->text(0); }

void ReportList::SetCaption(int row, const QString& caption) {
  QTreeWidgetItem* item = Row(row);
  if (item->text(0) != caption) item->setText(0, caption);
}

// Sub items count from 0 after the caption, so sub item 0 is column 1.
QString ReportList::SubItem(int row, int index) const { return Row(row)->text(index + 1); }

void ReportList::SetSubItem(int row, int index, const QString& text) {
  QTreeWidgetItem* item = Row(row);
  if (item->text(index + 1) != text) item->setText(index + 1, text);
}

int ReportList::IconIndex(int row) const { return Row(row)->data(0, kIconRole).toInt(); }

void ReportList::SetIconIndex(int row, int imageIndex) {
  QTreeWidgetItem* item = Row(row);
  if (item->data(0, kIconRole).toInt() == imageIndex) return;
  item->setData(0, kIconRole, imageIndex);
  // An index outside the image list, such as -1, shows no icon but is still stored, and IconIndex
  // returns it.
  const bool known = imageIndex >= 0 && imageIndex < static_cast<int>(images_.size());
  item->setIcon(0, known ? images_[static_cast<std::size_t>(imageIndex)] : QIcon());
}

// A row without a reading holds an invalid QVariant, which equals no key, not even 0, so its first
// reading is always composed.
bool ReportList::HasReadingKey(int row, std::size_t key) const {
  return Row(row)->data(0, kReadingKeyRole) == QVariant::fromValue<qulonglong>(key);
}

void ReportList::SetReading(int row, std::size_t key, const QString& reading) {
  QTreeWidgetItem* item = Row(row);
  item->setData(0, kReadingKeyRole, QVariant::fromValue<qulonglong>(key));
  item->setData(0, Qt::AccessibleTextRole, reading);
}

QString ReportList::RowReading(int row) const { return Row(row)->data(0, Qt::AccessibleTextRole).toString(); }

int ReportList::FindCaptionPrefix(const QString& prefix) const {
  for (int row = 0; row < RowCount(); ++row) {
    if (Row(row)->text(0).startsWith(prefix)) return row;
  }
  return -1;
}

bool ReportList::Selected(int row) const { return Row(row)->isSelected(); }

void ReportList::SetSelected(int row, bool selected) {
  QTreeWidgetItem* item = Row(row);
  if (item->isSelected() == selected) return;
  if (selected) {
    // Selecting also makes the row current, so keyboard movement goes on from it; deselecting
    // below leaves the current row where it was.
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else {
    item->setSelected(false);
  }
}

int ReportList::SelectedCount() const { return static_cast<int>(selectedItems().size()); }

int ReportList::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

// Click is raised even when the row is already selected, as with a real click. A row out of range
// does nothing.
void ReportList::ClickRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  SetSelected(row, true);
  emit Click();
}

void ReportList::EndUpdate() {
  if (updateDepth_ > 0) --updateDepth_;
  // With two nested brackets the first EndUpdate brings the depth from 2 to 1 and leaves the
  // layout pending; the second reaches 0 and runs it.
  if (updateDepth_ == 0) executeDelayedItemsLayout();
}

void ReportList::SetHint(const QString& hint) {
  if (hint != toolTip()) setToolTip(hint);
}

void ReportList::mousePressEvent(QMouseEvent* event) {
  clickPressed_ = event->button() == Qt::LeftButton;
  // The space right of the last column counts as empty too, since no index lies there.
  if (clickPressed_ && !indexAt(event->position().toPoint()).isValid()) clearSelection();
  QTreeWidget::mousePressEvent(event);
}

void ReportList::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  if (clickPressed_ && event->button() == Qt::LeftButton) {
    // Reset before the signal, so a handler that runs its own event loop does not meet a stale
    // press.
    clickPressed_ = false;
    emit Click();
  }
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click, with the selection as the first click left it.
  QTreeWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) emit DblClick();
}

void ReportList::keyReleaseEvent(QKeyEvent* event) {
  QTreeWidget::keyReleaseEvent(event);
  // A held key makes Qt send repeated releases; skipping them leaves one KeyUp for the real one.
  if (!event->isAutoRepeat()) emit KeyUp(event->key());
}

bool ReportList::viewportEvent(QEvent* event) {
  // The list's hint belongs to the whole list, rows included.
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (toolTip().isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), toolTip(), viewport());
    }
    // Handled here in both cases, so the base class does not look for a tool tip of the item under
    // the mouse.
    return true;
  }
  return QTreeWidget::viewportEvent(event);
}

// The current cell is always a row's first, wherever the row was clicked: it is the cell screen
// readers are told of as the current row changes, and the one that reads the whole row.
void ReportList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (current.isValid() && current.column() != 0) {
    // This calls currentChanged again with column 0, which reaches the base class; hence the
    // return here. NoUpdate moves the current cell without touching the selection.
    selectionModel()->setCurrentIndex(current.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
    return;
  }
  QTreeWidget::currentChanged(current, previous);
}

void ReportList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QTreeWidget::drawRow(painter, option, index);
  if (!gridLines_) return;
  painter->save();
  painter->setPen(palette().color(QPalette::Midlight));
  const QRect row = option.rect;
  painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
  // Starting at minus the scroll offset keeps the lines with their columns. Widths 100 and 50 give
  // lines at 99 and 149, or at 69 and 119 when scrolled by 30.
  int x = -header()->offset();
  for (int column = 0; column < columnCount(); ++column) {
    x += columnWidth(column);
    painter->drawLine(x - 1, row.top(), x - 1, row.bottom());
  }
  painter->restore();
}

}  // namespace quarvelin
