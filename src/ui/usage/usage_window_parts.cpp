#include "ui/usage/usage_window_parts.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTreeView>

#include "ui/usage/usage_window.h"

namespace quarvelin {

bool IsMenuKey(const QKeyEvent& event) { return event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier; }

bool IsKeyboardMenu(const QEvent& event) {
  return event.type() == QEvent::ContextMenu &&
         static_cast<const QContextMenuEvent&>(event).reason() == QContextMenuEvent::Keyboard;
}

void AskMenuAtCurrentRow(QTreeView& tree) {
  const QRect row = tree.visualRect(tree.currentIndex());
  // In the viewport's coordinates, as a click on the row would give it.
  emit tree.customContextMenuRequested(row.isValid() ? QPoint(row.left() + tree.indentation(), row.bottom())
                                                     : QPoint(0, 0));
}

UsageWindow* OpenWindowOf(QWidget* mainWindow, const std::string& mountPoint) {
  if (mainWindow == nullptr) return nullptr;
  // A window closed a moment ago is hidden until it is deleted: it does not count.
  // (dynamic_cast: the window class has no meta-object of its own for qobject_cast to tell it by.)
  for (QObject* child : mainWindow->children())
    if (auto* window = dynamic_cast<UsageWindow*>(child);
        window && window->isVisible() && window->MountPoint() == mountPoint)
      return window;
  return nullptr;
}

}  // namespace quarvelin
