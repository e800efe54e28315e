/*
 * Pins the exact texts that drive sizes are shown as, and the rounding of the used share, from
 * tables of input and expected output. Sizes go in as KB whatever unit comes out. Size texts cut
 * fractions off, while percentages round ties to even, so the tables sit close to the points where
 * the two kinds of result change.
 */
#include "drives/size_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base/rounded_percent.h"

namespace quarvelin {
namespace {

struct TextCase {
  std::int64_t kb;
  std::string expected;
};

TEST(GroupThousands, GroupsCharactersInThreesFromTheRight) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"7", "7"},
      {"123", "123"},
      {"1234", "1 234"},
      {"10000", "10 000"},
      {"1048576", "1 048 576"},
      {"9223372036854775807", "9 223 372 036 854 775 807"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(GroupThousands(input), expected) << input;
}

// Beyond the switch the rest is cut off: 3071 KB is one short of 3 MB and still reads 2 MB.
TEST(KbText, SwitchesToWholeMegabytesFrom2048Kb) {
  const TextCase cases[] = {
      {0, "0 KB"}, {1023, "1 023 KB"}, {2047, "2 047 KB"}, {2048, "2 MB"}, {3071, "2 MB"}, {1048576, "1 024 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(KbText(c.kb), c.expected) << c.kb;
}

TEST(MbText, AlwaysWholeMegabytesTruncated) {
  const TextCase cases[] = {{0, "0 MB"}, {1023, "0 MB"}, {2047, "1 MB"}, {1048576, "1 024 MB"}};
  for (const auto& c : cases) EXPECT_EQ(MbText(c.kb), c.expected) << c.kb;
}

// The megabytes are grouped but the gigabytes are not, and the two spaces before the bracket
// belong to the text.
TEST(MbGbText, AddsUngroupedWholeGigabytesFrom1024Mb) {
  const TextCase cases[] = {
      {1048575, "1 023 MB"},
      {1048576, "1 024 MB  (1 GB)"},
      {1572863, "1 535 MB  (1 GB)"},
      {std::int64_t{1024} * 1024 * 1024, "1 048 576 MB  (1024 GB)"},
  };
  for (const auto& c : cases) EXPECT_EQ(MbGbText(c.kb), c.expected) << c.kb;
}

TEST(BytesText, MultipliesBy1024AndGroups) {
  const TextCase cases[] = {{0, "0  bytes"}, {1, "1 024  bytes"}, {1048576, "1 073 741 824  bytes"}};
  for (const auto& c : cases) EXPECT_EQ(BytesText(c.kb), c.expected) << c.kb;
}

// The used share is 100 less the rounded free share: 1 of 8 is 12.5 % free, which goes to 12 and
// gives 88. A total that is not positive, or a negative free size, gives 0.
TEST(UsedPercent, RoundsTheFreeShareHalfToEven) {
  struct Case {
    std::int64_t free, total;
    int expected;
  };
  const Case cases[] = {
      {1, 8, 88},     // 12.5 % free rounds to 12
      {3, 8, 62},     // 37.5 % free rounds to 38
      {1, 200, 100},  // 0.5 % free rounds to 0
      {3, 200, 98},   // 1.5 % free rounds to 2
      {0, 8, 100},
      {8, 8, 0},
      {5, 0, 0},
      {-1, 8, 0},
      {0, -5, 0},
      // Exact counts near the top of the range still round correctly in extended precision.
      {std::numeric_limits<std::int64_t>::max() / 2, std::numeric_limits<std::int64_t>::max(), 50},
  };
  for (const auto& c : cases) EXPECT_EQ(UsedPercent(c.free, c.total), c.expected) << c.free << "/" << c.total;
}

TEST(RoundedPercent, KeepsSignAndRoundsTiesToEven) {
  EXPECT_EQ(RoundedPercent(-1, -1), 100);
  EXPECT_EQ(RoundedPercent(0, 1), 0);
  EXPECT_EQ(RoundedPercent(5, 1000), 0);   // 0.5
  EXPECT_EQ(RoundedPercent(25, 1000), 2);  // 2.5
  EXPECT_EQ(RoundedPercent(35, 1000), 4);  // 3.5
}

}  // namespace
}  // namespace quarvelin
