#pragma once

#include <QColor>
#include <QPalette>
#include <array>
#include <cstdint>

namespace quarvelin {

// The treemap's colours for a palette: light fills under the palette's dark text, dark fills under
// its light text, so that names stay readable in light and dark palettes. Files take a hue by
// their depth, folders a quieter tint of it; frames are a darker shade of the fill.
struct TreemapColours {
  struct Pair {
    QColor fill;
    QColor frame;
  };

  explicit TreemapColours(const QPalette& palette);
  const Pair& For(std::uint8_t depth, bool folder) const { return (folder ? folders : files)[depth % kHues]; }

  static constexpr std::size_t kHues = 6;
  std::array<Pair, kHues> files;
  std::array<Pair, kHues> folders;
  QColor background;
  QColor text;
  QColor current;  // the outline of the current entry
};

}  // namespace quarvelin
