/*
 * Checks which pairs of total and free size count as measurable, up to the ends of the 64-bit
 * range.
 */
#include "drives/measurable_sizes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quarvelin {
namespace {

TEST(SizesMeasurable, ATotalAboveZeroWithAFreeSizeWithinIt) {
  // A check that subtracted free from total would overflow for a total of kMax and a free size of
  // -1.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t total;
    std::int64_t free;
    bool measurable;
  } cases[] = {
      {100, 0, true},    {100, 100, true}, {1, 1, true},      {kMax, kMax, true}, {0, 0, false},       {-1, -1, false},
      {100, 101, false}, {100, -1, false}, {kMax, -1, false}, {1, kMax, false},   {-100, -200, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SizesMeasurable(c.total, c.free), c.measurable) << c.total << " " << c.free;
}

}  // namespace
}  // namespace quarvelin
