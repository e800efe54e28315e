/*
 * Shares a tree's width between its name column and its number columns, and shows cut texts whole
 * in hints. It works as an event filter on two viewports: a resize of the tree's runs Fit, and
 * hint requests on the cells or the headings go to the matching Hint method. Fit sets the sections
 * itself on each resize, so a width dragged by the user lasts until the next one.
 */
#include "ui/usage/usage_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>
#include <vector>

namespace quarvelin {
namespace {

constexpr int kReadableNameCharacters = 18;
// The widest number the columns usually show, for their natural width, and a short one, for the
// narrowest they get.
constexpr char kWidestNumber[] = "1 023.9 MB";
constexpr char kShortNumber[] = "99.9 MB";
constexpr int kCellMargins = 16;

// The room a cell's text takes beside the text itself: its margins and, where it has one, its icon.
int CellExtra(const QTreeView& tree, const QModelIndex& index) {
  QStyle* style = tree.style();
  // Qt's styles put the focus margin plus one pixel on either side of a text and of an icon. With
  // a margin of 2 and a 16 pixel icon that is 6 + 16 + 6 = 28.
  int extra = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1);
  if (!index.data(Qt::DecorationRole).isNull()) {
    const int icon = tree.iconSize().isValid() ? tree.iconSize().width() : style->pixelMetric(QStyle::PM_SmallIconSize);
    extra += icon + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1);
  }
  return extra;
}

}  // namespace

// The tree is the parent and deletes this object, so the reference to it stays good.
UsageColumns::UsageColumns(QTreeView& tree, int nameColumn) : QObject(&tree), tree_(tree), name_(nameColumn) {
  QHeaderView* header = tree.header();
  // A stretched last section would take the spare room that Fit gives to the names.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setMinimumSectionSize(SmallestWidth());
  tree.viewport()->installEventFilter(this);
  header->viewport()->installEventFilter(this);
}

int UsageColumns::ReadableNameWidth() const {
  const int icon =
      tree_.iconSize().isValid() ? tree_.iconSize().width() : tree_.style()->pixelMetric(QStyle::PM_SmallIconSize);
  // With characters of 7 pixels, a 16 pixel icon and 20 of indentation: 126 + 16 + 40 = 182, which
  // leaves room for two levels of nesting.
  return kReadableNameCharacters * tree_.fontMetrics().averageCharWidth() + icon + 2 * tree_.indentation();
}

int UsageColumns::SmallestWidth() const {
  return tree_.fontMetrics().horizontalAdvance(QString::fromLatin1(kShortNumber)) + kCellMargins;
}

int UsageColumns::NaturalWidth(int column) const {
  const int number = tree_.fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestNumber)) + kCellMargins;
  // A long heading can ask for more than the number does.
  return std::max(number, tree_.header()->sectionSizeHint(column));
}

void UsageColumns::Fit() {
  QHeaderView* header = tree_.header();
  const int room = tree_.viewport()->width();
  std::vector<int> others;
  int natural = 0;
  int smallest = 0;
  for (int column = 0; column < header->count(); ++column) {
    if (column == name_ || header->isSectionHidden(column)) continue;
    others.push_back(column);
    natural += NaturalWidth(column);
    smallest += SmallestWidth();
  }
  // The other columns give way in proportion to what they have above their smallest width.
  const int forOthers = std::clamp(room - ReadableNameWidth(), smallest, std::max(natural, smallest));
  // Take two columns, natural 90 and smallest 60, and names of 182. A room of 332 leaves 150 for
  // the two, so kept is 30 / 60 = 0.5. Without other columns both sums are 0, and the test avoids
  // dividing by that.
  const double kept = natural > smallest ? static_cast<double>(forOthers - smallest) / (natural - smallest) : 1.0;
  int used = 0;
  for (const int column : others) {
    // In that example 60 + 15 = 75 each. The cast rounds down, so lost fractions go to the name
    // column.
    const int width = SmallestWidth() + static_cast<int>((NaturalWidth(column) - SmallestWidth()) * kept);
    header->resizeSection(column, width);
    used += width;
  }
  // At a room of 250 the others shrink to 120 and the names still get 182: 302 in all, hence the
  // scroll bar.
  header->resizeSection(name_, std::max(ReadableNameWidth(), room - used));
}

bool UsageColumns::eventFilter(QObject* watched, QEvent* event) {
  // The resize is passed on, as the filter goes on to return false.
  if (event->type() == QEvent::Resize && watched == tree_.viewport()) Fit();
  if (event->type() != QEvent::ToolTip) return false;
  const auto& help = static_cast<const QHelpEvent&>(*event);
  if (watched == tree_.viewport()) return HintWholeCell(help);
  if (watched == tree_.header()->viewport()) return HintWholeHeading(help);
  return false;
}

// A cell whose text does not fit shows it whole, with the row's own hint below it.
bool UsageColumns::HintWholeCell(const QHelpEvent& help) {
  // Off the rows the index is invalid and its text empty, so no hint is made here.
  const QModelIndex index = tree_.indexAt(help.pos());
  const QString text = index.data().toString();
  const QRect cell = tree_.visualRect(index);
  if (text.isEmpty() || tree_.fontMetrics().horizontalAdvance(text) + CellExtra(tree_, index) <= cell.width())
    return false;  // the row's own hint, if any
  const QString own = index.data(Qt::ToolTipRole).toString();
  QToolTip::showText(help.globalPos(), own.isEmpty() ? text : text + QLatin1Char('\n') + own, tree_.viewport(), cell);
  return true;
}

bool UsageColumns::HintWholeHeading(const QHelpEvent& help) {
  const QHeaderView* header = tree_.header();
  const int section = header->logicalIndexAt(help.pos());
  // The section is negative beside the last heading. A size hint no wider than the section means
  // the heading is not cut.
  if (section < 0 || header->sectionSizeHint(section) <= header->sectionSize(section)) return false;
  const QString text = tree_.model()->headerData(section, Qt::Horizontal).toString();
  QToolTip::showText(help.globalPos(), text, header->viewport());
  return true;
}

}  // namespace quarvelin
