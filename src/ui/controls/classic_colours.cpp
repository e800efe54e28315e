#include "ui/controls/classic_colours.h"

namespace quarvelin {
namespace {

const QColor kText(0, 0, 0);
// Dark enough to read on the window colour (about 5:1), light enough to look unavailable.
const QColor kDisabledText(90, 90, 90);
const QColor kButtonFace(212, 208, 200);
const QColor kSelection(10, 36, 106);
const QColor kSelectedText(255, 255, 255);

}  // namespace

QPalette ClassicPalette(const QColor& windowBackground) {
  // Button face, light, dark, mid, text, bright text, base, window.
  QPalette colours(kText, kButtonFace, Qt::white, QColor(128, 128, 128), QColor(160, 160, 160), kText, Qt::white,
                   Qt::white, windowBackground);
  colours.setColor(QPalette::Shadow, QColor(64, 64, 64));
  colours.setColor(QPalette::Midlight, QColor(227, 227, 227));
  colours.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
  colours.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  colours.setColor(QPalette::ToolTipText, kText);
  colours.setColor(QPalette::PlaceholderText, kDisabledText);
  colours.setColor(QPalette::Link, QColor(0, 0, 238));
  colours.setColor(QPalette::LinkVisited, QColor(85, 26, 139));
  // The selection looks the same with or without focus.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    colours.setColor(group, QPalette::Highlight, kSelection);
    colours.setColor(group, QPalette::HighlightedText, kSelectedText);
  }
  colours.setColor(QPalette::Disabled, QPalette::Highlight, kSelection);
  colours.setColor(QPalette::Disabled, QPalette::HighlightedText, kSelectedText);
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    colours.setColor(QPalette::Disabled, role, kDisabledText);
  }
  return colours;
}

}  // namespace quarvelin
