#pragma once

#include <QStyledItemDelegate>

namespace quarvelin {

// Draws a cell's share (UsageTreeModel::kShareRole, 0 to 1) as a bar behind its text.
class ShareBarDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace quarvelin
