#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Squarified treemaps: a rectangle split into one rectangle per size, each with an area in
// proportion to its size and as near to a square as the row it is placed in allows.
namespace quarvelin {

struct TreemapRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double Area() const { return width * height; }
  bool operator==(const TreemapRect&) const = default;
};

// One rectangle per size, in the order of the sizes, together covering the area without overlap.
// A size of 0 (or sizes that add up to 0, or an empty area) gets an empty rectangle at the area's
// corner. The largest sizes are placed first, from the area's top left corner.
std::vector<TreemapRect> SquarifiedLayout(std::span<const std::uint64_t> sizes, const TreemapRect& area);

}  // namespace quarvelin
