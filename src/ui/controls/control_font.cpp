/*
 * Builds a font from families tried in order, with the sans-serif hint for when none is installed,
 * sized in pixels.
 */
#include "ui/controls/control_font.h"

#include <QStringList>

namespace quarvelin {

QFont ControlFont(int pixelHeight, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

}  // namespace quarvelin
