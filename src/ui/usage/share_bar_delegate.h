#pragma once

#include <QStyledItemDelegate>

namespace quarvelin {

// Draws a row's share of the folder it is in (UsageTreeModel::kFolderShareRole, 0 to 1) as a bar
// behind its text; the text stays the share of the drive's used space.
class ShareBarDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace quarvelin
