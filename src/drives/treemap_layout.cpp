#include "drives/treemap_layout.h"

#include <algorithm>
#include <numeric>

namespace quarvelin {
namespace {

// One entry to place: its area in the target's units and where its rectangle goes.
struct Piece {
  double area = 0;
  std::size_t slot = 0;
};

// The worst aspect ratio of a row of pieces with the given total and extremes along a side.
double WorstRatio(double total, double largest, double smallest, double side) {
  const double sideSquared = side * side;
  const double totalSquared = total * total;
  return std::max(sideSquared * largest / totalSquared, totalSquared / (sideSquared * smallest));
}

// The pieces from first up to (not including) the returned one make a row along the area's
// shorter side: the row grows while its worst aspect ratio does not get worse.
std::size_t RowEnd(std::span<const Piece> pieces, std::size_t first, double side) {
  double total = pieces[first].area;
  double worst = WorstRatio(total, pieces[first].area, pieces[first].area, side);
  std::size_t end = first + 1;
  for (; end < pieces.size(); ++end) {
    // Pieces come largest first, so the first is the row's largest and the new one its smallest.
    const double grown = WorstRatio(total + pieces[end].area, pieces[first].area, pieces[end].area, side);
    if (grown > worst) break;
    total += pieces[end].area;
    worst = grown;
  }
  return end;
}

// Places a row of pieces along the shorter side of the free area and takes its strip off the area.
// The last row takes all that is left, so that rounding leaves no gap.
void PlaceRow(std::span<const Piece> row, bool last, TreemapRect& free, std::vector<TreemapRect>& out) {
  double total = 0;
  for (const Piece& piece : row) total += piece.area;
  const bool alongHeight = free.width >= free.height;  // a column at the left, else a row at the top
  const double side = alongHeight ? free.height : free.width;
  const double across = last ? (alongHeight ? free.width : free.height) : total / side;
  double at = alongHeight ? free.y : free.x;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const double end =
        i + 1 == row.size() ? (alongHeight ? free.y + free.height : free.x + free.width) : at + row[i].area / across;
    out[row[i].slot] =
        alongHeight ? TreemapRect{free.x, at, across, end - at} : TreemapRect{at, free.y, end - at, across};
    at = end;
  }
  if (alongHeight) {
    free.x += across;
    free.width = std::max(0.0, free.width - across);
  } else {
    free.y += across;
    free.height = std::max(0.0, free.height - across);
  }
}

}  // namespace

std::vector<TreemapRect> SquarifiedLayout(std::span<const std::uint64_t> sizes, const TreemapRect& area) {
  std::vector<TreemapRect> out(sizes.size(), TreemapRect{area.x, area.y, 0, 0});
  const double sum = std::accumulate(sizes.begin(), sizes.end(), 0.0, [](double total, std::uint64_t size) {
    return total + static_cast<double>(size);
  });
  if (sum <= 0 || area.width <= 0 || area.height <= 0) return out;

  std::vector<Piece> pieces;
  pieces.reserve(sizes.size());
  const double scale = area.Area() / sum;
  for (std::size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i] > 0) pieces.push_back({static_cast<double>(sizes[i]) * scale, i});
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.area > b.area; });

  TreemapRect free = area;
  for (std::size_t first = 0; first < pieces.size();) {
    const std::size_t end = RowEnd(pieces, first, std::min(free.width, free.height));
    PlaceRow(std::span(pieces).subspan(first, end - first), end == pieces.size(), free, out);
    first = end;
  }
  return out;
}

}  // namespace quarvelin
