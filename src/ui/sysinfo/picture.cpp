/*
 * Shows a pixmap scaled to the label's whole box, takes no keyboard focus and keeps the hint as
 * its tooltip.
 */
#include "ui/sysinfo/picture.h"

namespace quarvelin {

Picture::Picture(QWidget* parent) : QLabel(parent) {
  setFocusPolicy(Qt::NoFocus);
  setScaledContents(true);
  setMargin(0);
}

void Picture::SetPicture(const QPixmap& picture) { setPixmap(picture); }

void Picture::SetHint(const QString& hint) {
  if (hint != toolTip()) setToolTip(hint);
}

}  // namespace quarvelin
