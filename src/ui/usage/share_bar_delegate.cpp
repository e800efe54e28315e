/*
 * Paints a translucent bar behind a cell, its width set by the row's folder share, then lets the
 * standard delegate draw the cell over it.
 */
#include "ui/usage/share_bar_delegate.h"

#include <QPainter>

#include "ui/usage/usage_tree_model.h"

namespace quarvelin {

void ShareBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QVariant share = index.data(UsageTreeModel::kFolderShareRole);
  if (share.isValid()) {
    QRect bar = option.rect.adjusted(2, 3, -2, -3);
    // A share of 0.25 in 80 pixels gives 20.
    bar.setWidth(static_cast<int>(bar.width() * share.toDouble()));
    QColor colour = option.palette.color(QPalette::Highlight);
    colour.setAlpha(90);
    painter->fillRect(bar, colour);
  }
  QStyledItemDelegate::paint(painter, option, index);
}

}  // namespace quarvelin
