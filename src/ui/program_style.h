#pragma once

#include <QProxyStyle>

namespace quarvelin {

// The desktop's own style, looking and behaving as it does, except that the menu bar's overflow
// button gets its picture only when the button is first drawn. Qt reads that picture as the menu
// bar is built, and reading a picture of unnamed format makes Qt load and ask every image
// plug-in of the machine first: time and memory at start-up for a button that rarely shows.
class ProgramStyle : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace quarvelin
