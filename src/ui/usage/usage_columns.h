#pragma once

#include <QObject>

class QHelpEvent;
class QTreeView;

namespace quarvelin {

// Keeps a tree's names readable however narrow its window: the other columns take their natural
// width while there is room and give way first when there is not, down to a short number each;
// the name column keeps a readable width (a scroll bar shows the rest). A text cut short in a cell
// or a heading shows whole in its hint.
class UsageColumns final : public QObject {
 public:
  UsageColumns(QTreeView& tree, int nameColumn);

  // Shares the view's width out again.
  void Fit();
  // The narrowest the name column gets.
  int ReadableNameWidth() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int NaturalWidth(int column) const;
  int SmallestWidth() const;
  bool HintWholeCell(const QHelpEvent& help);
  bool HintWholeHeading(const QHelpEvent& help);

  QTreeView& tree_;
  const int name_;
};

}  // namespace quarvelin
