#pragma once

#include <string>

class QEvent;
class QKeyEvent;
class QTreeView;
class QWidget;

namespace quarvelin {

class UsageWindow;

// Shift+F10, which asks for the entry's menu as the Menu key does.
bool IsMenuKey(const QKeyEvent& event);
// A context menu asked from the keyboard (the Menu key), which belongs at the current row rather
// than where the mouse happens to be.
bool IsKeyboardMenu(const QEvent& event);
// Asks for the current row's menu, placed at that row.
void AskMenuAtCurrentRow(QTreeView& tree);
// The open window of the drive mounted at the folder, among the main window's; nullptr when none.
UsageWindow* OpenWindowOf(QWidget* mainWindow, const std::string& mountPoint);

}  // namespace quarvelin
