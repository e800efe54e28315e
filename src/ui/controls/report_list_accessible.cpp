/*
 * Presents a report list to screen readers as a table. One object stands for the list and makes an
 * object for a cell or column header when it is first asked for. The table numbers its children in
 * one sequence, header cells first, and keeps the cells' ids in a hash under those numbers, while
 * Qt's cache owns the objects. Cells hold a persistent index and read the list at the moment of a
 * call; the table drops them when the model reports anything but changed data. Selecting a row and
 * pressing a cell both end in the list's ClickRow.
 */
#include "ui/controls/report_list_accessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <utility>

#include "ui/controls/report_list.h"

namespace quarvelin {
namespace {

// One cell, or with row -1 one column header. Everything is read from the list when asked, so a
// cell needs no updating while its row stays; a cell whose row was removed is no longer valid.
class CellAccessible : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface {
 public:
  // A negative row makes a header, which keeps an invalid index. header_ is read while index_ is
  // being set, so it has to stay declared before index_.
  CellAccessible(ReportList* list, int row, int column)
      : list_(list),
        column_(column),
        header_(row < 0),
        index_(header_ ? QModelIndex() : list->model()->index(row, column)) {}

  // Compares the row as it is now: once a row is inserted above, a cell made for row 2 has
  // rowIndex() 3 and no longer matches its old place.
  bool Is(int row, int column) const { return isValid() && rowIndex() == row && column_ == column; }

  bool isValid() const override {
    // The column is tested too, since the list may lose columns while a cell lives. A header has
    // no index that could go stale, so the list and the column decide for it.
    return !list_.isNull() && column_ < list_->columnCount() && (header_ || index_.isValid());
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return List() ? List()->window() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return List(); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    if (header_) return kind == QAccessible::Name ? list_->headerItem()->text(column_) : QString();
    const QString reading = list_->RowReading(index_.row());
    const bool first = column_ == 0;
    if (kind == QAccessible::Name) {
      // Without a reading, column 0 falls back to its own text. The index row serves as a
      // top-level position, so this relies on rows not being nested.
      return first && !reading.isEmpty() ? reading : list_->topLevelItem(index_.row())->text(column_).trimmed();
    }
    return kind == QAccessible::Description && !first ? reading : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    if (header_) {
      const QHeaderView& header = *list_->header();
      // Section positions are relative to the header's viewport and already include horizontal
      // scrolling, so they are mapped through that viewport and not the list's.
      const QRect section(header.sectionViewportPosition(column_), 0, header.sectionSize(column_), header.height());
      return QRect(header.viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    const QRect cell = list_->visualRect(index_);
    return QRect(list_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
  }
  QAccessible::Role role() const override { return header_ ? QAccessible::ColumnHeader : QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.invisible = !list_->isVisible() || (header_ && list_->isHeaderHidden());
    state.disabled = !list_->isEnabled();
    if (header_) return state;
    state.selectable = true;
    state.focusable = true;
    state.selected = isSelected();
    // Compared by row, so whichever column is current, the cells of that row report the focus;
    // focusChild() picks the one in column 0.
    state.focused = list_->hasFocus() && list_->currentIndex().row() == index_.row();
    if (!state.invisible) state.offscreen = !list_->viewport()->rect().intersects(list_->visualRect(index_));
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The result travels as void*, so the cast must select the right base first; with several
    // bases a plain this could point at the wrong one.
    if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    // Headers offer no actions: doAction would hand ClickRow the row -1 of their invalid index.
    if (type == QAccessible::ActionInterface && !header_) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // Table cell.
  bool isSelected() const override { return !header_ && isValid() && list_->Selected(index_.row()); }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return header_ ? -1 : index_.row(); }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return List(); }

  // Actions: what a click on the row does.
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) list_->ClickRow(index_.row());
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QAccessibleInterface* List() const { return QAccessible::queryAccessibleInterface(list_.data()); }

  QPointer<ReportList> list_;
  int column_;
  bool header_;
  QPersistentModelIndex index_;
};

class ReportListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ReportListAccessible(ReportList* list) : QAccessibleWidget(list, QAccessible::Table) {}
  ~ReportListAccessible() override { DropCells(); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // Children: the header cells, then the rows' cells, row by row.
  int childCount() const override { return (rowCount() + 1) * columnCount(); }
  QAccessibleInterface* child(int index) const override {
    const int columns = columnCount();
    // Comes before the division: a list without columns has a childCount() of 0, so the index is
    // turned away before anything is divided by zero.
    if (index < 0 || index >= childCount()) return nullptr;
    // With 5 columns, child 3 is the header of column 3 (3 / 5 - 1 = -1), and child 13 is row 1,
    // column 3 (13 / 5 - 1 = 1, 13 % 5 = 3).
    return Cell(index / columns - 1, index % columns);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* cell = dynamic_cast<const CellAccessible*>(child);
    // A cell of another list would yield a plausible but wrong number, so its table must be this
    // one.
    if (cell == nullptr || cell->table() != this) return -1;
    // The reverse of child(): row 1, column 3 of 5 columns gives 2 * 5 + 3 = 13, and a header's
    // row -1 leaves just its column.
    return (cell->rowIndex() + 1) * columnCount() + cell->columnIndex();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint inViewport = List().viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex at = List().indexAt(inViewport);
    // The rectangle test keeps out points beyond the visible rows, such as those over the header,
    // which map to a negative y.
    if (at.isValid() && List().viewport()->rect().contains(inViewport)) return Cell(at.row(), at.column());
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = List().currentIndex();
    if (!List().hasFocus() || !current.isValid()) return nullptr;
    // Column 0 stands for the row because its name is the row's reading.
    return Cell(current.row(), 0);
  }

  // Table.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return Cell(row, column);
  }
  int columnCount() const override { return List().columnCount(); }
  int rowCount() const override { return List().RowCount(); }
  int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return List().SelectedCount(); }
  QString columnDescription(int column) const override { return List().headerItem()->text(column); }
  QString rowDescription(int row) const override { return List().RowReading(row); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows()) {
      for (int column = 0; column < columnCount(); ++column) cells.append(Cell(row, column));
    }
    return cells;
  }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    // A negative row means no selection, so this returns one row at most, and selectedCells() the
    // cells of that row.
    const int row = List().SelectedRow();
    return row < 0 ? QList<int>() : QList<int>{row};
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override { return row >= 0 && row < rowCount() && List().Selected(row); }
  // Selecting a row is a click on it, so the window follows the selection as it does for a click.
  bool selectRow(int row) override {
    if (row < 0 || row >= rowCount()) return false;
    List().ClickRow(row);
    return true;
  }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override {
    // Rows that come and go renumber the cells; changed texts are read afresh anyway.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) DropCells();
  }

 private:
  ReportList& List() const { return *static_cast<ReportList*>(widget()); }

  // The cell at a place, made once and kept while it stays at that place.
  QAccessibleInterface* Cell(int row, int column) const {
    // The same number as in child(), so it depends on the column count. When that changes, a
    // stored cell can lie under another place's number, which the Is() test finds out.
    const int index = (row + 1) * columnCount() + column;
    const auto known = cells_.constFind(index);
    if (known != cells_.constEnd()) {
      // Qt's cache may have deleted the cell meanwhile. Looking up the id gives null then, where a
      // stored pointer would dangle.
      auto* cell = static_cast<CellAccessible*>(QAccessible::accessibleInterface(*known));
      if (cell != nullptr && cell->Is(row, column)) return cell;
      // The insert below overwrites the old id, after which nothing here could delete the outdated
      // cell from Qt's cache.
      QAccessible::deleteAccessibleInterface(*known);
    }
    auto* cell = new CellAccessible(&List(), row, column);  // owned by Qt's accessibility cache
    cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
  }
  void DropCells() {
    for (const QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
  }

  mutable QHash<int, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const {
  QAccessibleInterface* list = List();
  if (list == nullptr || list->tableInterface() == nullptr) return {};
  // Header cells come first among the children, so a header's child number is its column.
  QAccessibleInterface* header = list->child(column_);
  return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>();
}

}  // namespace

QAccessibleInterface* MakeReportListAccessible(const QString& className, QObject* object) {
  // Qt tries the names of an object's class and its base classes in turn, and null lets the search
  // go on. The cast below rests on this match.
  if (className != QLatin1String(ReportList::staticMetaObject.className())) return nullptr;
  return new ReportListAccessible(static_cast<ReportList*>(object));  // owned by Qt's accessibility cache
}

}  // namespace quarvelin
