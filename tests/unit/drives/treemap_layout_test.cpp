// The squarified treemap's rectangles: in proportion to the sizes, covering the area, never overlapping.
#include "drives/treemap_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace quarvelin {
namespace {

// Absorbs floating-point error where edges meet; used both as a length and as an area.
constexpr double kEdgeSlack = 1e-6;

// A negative width or height means a gap between the two. Both have to be positive before
// multiplying, because two negative values would give a positive area for rectangles that lie
// diagonally apart.
double OverlapArea(const TreemapRect& a, const TreemapRect& b) {
  const double width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return width > 0 && height > 0 ? width * height : 0;
}

// Every rectangle inside the area with an area within 1 % of its size's share, none overlapping another.
void ExpectProportionalCover(const std::vector<std::uint64_t>& sizes, const TreemapRect& area) {
  const std::vector<TreemapRect> rects = SquarifiedLayout(sizes, area);
  // Results are matched to sizes by index below, so a differing count has to stop the check.
  ASSERT_EQ(rects.size(), sizes.size());
  // Added up as doubles, so that very large sizes cannot wrap around in 64 bits.
  const double sum = std::accumulate(sizes.begin(), sizes.end(), 0.0, [](double total, std::uint64_t size) {
    return total + static_cast<double>(size);
  });
  double covered = 0;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const TreemapRect& rect = rects[i];
    SCOPED_TRACE("rectangle " + std::to_string(i));
    EXPECT_GE(rect.width, 0);
    EXPECT_GE(rect.height, 0);
    EXPECT_GE(rect.x, area.x - kEdgeSlack);
    EXPECT_GE(rect.y, area.y - kEdgeSlack);
    EXPECT_LE(rect.x + rect.width, area.x + area.width + kEdgeSlack);
    EXPECT_LE(rect.y + rect.height, area.y + area.height + kEdgeSlack);
    const double expected = static_cast<double>(sizes[i]) / sum * area.Area();
    // The fixed slack matters for tiny entries: size 1 beside 1'000'000'000'000 is due about 8e-7
    // of a 1024 by 768 area, where 1 % would be stricter than the arithmetic allows.
    EXPECT_NEAR(rect.Area(), expected, expected * 0.01 + kEdgeSlack);
    covered += rect.Area();
    for (std::size_t j = i + 1; j < rects.size(); ++j) EXPECT_LT(OverlapArea(rect, rects[j]), kEdgeSlack) << j;
  }
  // With every rectangle inside the area and no two overlapping, a matching sum means that no gap
  // is left.
  EXPECT_NEAR(covered, area.Area(), area.Area() * 1e-9);
}

TEST(TreemapLayout, RectanglesCoverTheAreaInProportionWithoutOverlap) {
  std::vector<std::uint64_t> descending;
  for (std::uint64_t size = 200; size > 0; --size) descending.push_back(size * size);
  std::vector<std::uint64_t> mixed;
  // A repeatable mix without a random source: it starts 1, 920, 839. The added 1 keeps zero sizes
  // out.
  for (std::uint64_t i = 0; i < 300; ++i) mixed.push_back((i * 7919) % 1000 + 1);
  const struct {
    const char* what;
    std::vector<std::uint64_t> sizes;
    TreemapRect area;
  } cases[] = {
      {"one entry", {42}, {0, 0, 640, 480}},
      {"equal sizes", {5, 5, 5, 5, 5, 5}, {10, 20, 300, 300}},
      {"sizes in no order", {1, 90, 3, 3000, 27, 5, 700}, {0, 0, 800, 200}},
      {"a tall area", {6, 6, 4, 3, 2, 2, 1}, {0, 0, 60, 400}},
      {"one giant among tiny ones", {1'000'000'000'000ULL, 1, 2, 3, 4096}, {0, 0, 1024, 768}},
      {"sizes near the largest there are",
       {std::numeric_limits<std::uint64_t>::max() / 3, std::numeric_limits<std::uint64_t>::max() / 5},
       {0, 0, 100, 100}},
      {"hundreds, largest first", descending, {0, 0, 1920, 1080}},
      {"hundreds, mixed", mixed, {5.5, 7.25, 333.3, 777.7}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    ExpectProportionalCover(testCase.sizes, testCase.area);
  }
}

TEST(TreemapLayout, EqualSizesInASquareAreSquares) {
  const std::vector<TreemapRect> rects = SquarifiedLayout(std::vector<std::uint64_t>{1, 1, 1, 1}, {0, 0, 100, 100});
  for (const TreemapRect& rect : rects) {
    EXPECT_NEAR(rect.width, 50, 1e-9);
    EXPECT_NEAR(rect.height, 50, 1e-9);
  }
}

TEST(TreemapLayout, RectanglesStayNearSquare) {
  // Squarifying keeps aspect ratios low where a slice-and-dice layout would give long strips.
  std::vector<std::uint64_t> sizes(100, 10);
  // One row of 100 equal strips would be 10 by 1000 each, a ratio of 100. The ratio is taken both
  // ways, so wide and tall rectangles are held to the same limit.
  for (const TreemapRect& rect : SquarifiedLayout(sizes, {0, 0, 1000, 1000}))
    EXPECT_LT(std::max(rect.width / rect.height, rect.height / rect.width), 3.0);
}

TEST(TreemapLayout, NothingToShowGivesEmptyRectanglesAtTheCorner) {
  // The x and y of the areas below, with no extent: entries without room still get a rectangle, at
  // the area's own corner.
  const TreemapRect corner{3, 4, 0, 0};
  const struct {
    const char* what;
    std::vector<std::uint64_t> sizes;
    TreemapRect area;
  } cases[] = {
      {"sizes all zero", {0, 0, 0}, {3, 4, 100, 100}},
      {"an area without width", {1, 2}, {3, 4, 0, 100}},
      {"an area without height", {1, 2}, {3, 4, 100, 0}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    for (const TreemapRect& rect : SquarifiedLayout(testCase.sizes, testCase.area)) EXPECT_EQ(rect, corner);
  }
  // No sizes give no rectangles, unlike zero sizes, which give one each.
  EXPECT_TRUE(SquarifiedLayout({}, {0, 0, 10, 10}).empty());
}

// Zero entries keep their place in the result, so indexes still match the sizes. The other two
// share the 400 units of area 3 to 1, as 300 and 100.
TEST(TreemapLayout, ZeroSizesTakeNoRoomFromTheOthers) {
  const std::vector<std::uint64_t> sizes{0, 3, 0, 1};
  const std::vector<TreemapRect> rects = SquarifiedLayout(sizes, {0, 0, 40, 10});
  EXPECT_EQ(rects[0].Area(), 0);
  EXPECT_EQ(rects[2].Area(), 0);
  EXPECT_NEAR(rects[1].Area(), 300, 1e-9);
  EXPECT_NEAR(rects[3].Area(), 100, 1e-9);
}

}  // namespace
}  // namespace quarvelin
