#pragma once

#include <QColor>
#include <QPalette>

namespace quarvelin {

// The colours every window is drawn with, whatever the desktop's colour scheme: the given window
// background with the classic light scheme around it (black text, white lists, light grey buttons,
// navy selection with white text). A window that forces its background forces its text colours
// with it, so it reads the same on a dark desktop as on a light one.
QPalette ClassicPalette(const QColor& windowBackground);

}  // namespace quarvelin
