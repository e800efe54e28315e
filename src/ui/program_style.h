#pragma once

#include <QProxyStyle>

namespace quarvelin {

// The one style the windows are drawn with: Qt's own Fusion, whatever style the desktop or the
// user forces (-style, QT_STYLE_OVERRIDE). The windows force their classic colours, and Fusion draws
// every control in the colours it is given, so they look and read the same everywhere; a forced
// style of the desktop's may draw buttons or check boxes in colours of its own (grey on dark grey)
// on the program's light window.
// The menu bar's overflow button gets its picture only when the button is first drawn. Qt reads
// that picture as the menu bar is built, and reading a picture of unnamed format makes Qt load and
// ask every image plug-in of the machine first: time and memory at start-up for a button that
// rarely shows.
class ProgramStyle : public QProxyStyle {
 public:
  ProgramStyle();

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace quarvelin
