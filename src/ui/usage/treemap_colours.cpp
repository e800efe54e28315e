/*
 * Works out the treemap's fills and frames once per palette, a pair per hue for files and one for
 * folders.
 */
#include "ui/usage/treemap_colours.h"

namespace quarvelin {
namespace {

// For() wraps with a modulo, so depth 6 takes 210 again.
constexpr std::array<int, TreemapColours::kHues> kHueOfDepth = {210, 140, 35, 280, 0, 180};

// On a dark palette the frame is lighter than its fill, on a light one darker.
TreemapColours::Pair Shade(int hue, int saturation, int lightness, bool dark) {
  const QColor fill = QColor::fromHsl(hue, saturation, lightness);
  return {fill, dark ? fill.lighter(150) : fill.darker(135)};
}

}  // namespace

TreemapColours::TreemapColours(const QPalette& palette)
    : background(palette.color(QPalette::Base)),
      text(palette.color(QPalette::Text)),
      current(palette.color(QPalette::Highlight)) {
  const bool dark = background.lightness() < 128;
  for (std::size_t depth = 0; depth < kHues; ++depth) {
    const int hue = kHueOfDepth[depth];
    files[depth] = dark ? Shade(hue, 90, 62, true) : Shade(hue, 150, 200, false);
    folders[depth] = dark ? Shade(hue, 45, 42, true) : Shade(hue, 90, 222, false);
  }
}

}  // namespace quarvelin
