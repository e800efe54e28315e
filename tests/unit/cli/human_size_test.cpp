#include "cli/human_size.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quarvelin {
namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = kKiB * 1024;
constexpr std::int64_t kGiB = kMiB * 1024;

// df's rounding: up, one decimal below 10, the next unit once the base is reached.
TEST(HumanSize, RoundsUpAsDfDoes) {
  const struct {
    std::int64_t bytes;
    unsigned base;
    const char* text;
  } cases[] = {
      {0, 1024, "0"},
      {1023, 1024, "1023"},
      {1024, 1024, "1.0K"},
      {1025, 1024, "1.1K"},
      {10 * kKiB, 1024, "10K"},
      {10 * kKiB + 1, 1024, "11K"},
      {64 * kMiB, 1024, "64M"},
      {2 * kGiB, 1024, "2.0G"},
      {2 * kGiB + 1, 1024, "2.1G"},
      {1023 * kMiB + 1, 1024, "1.0G"},
      {1024 * kMiB - 1, 1024, "1.0G"},
      {270553174016, 1024, "252G"},
      {INT64_MAX, 1024, "8.0E"},
      {999, 1000, "999"},
      {1000, 1000, "1.0k"},
      {1500000, 1000, "1.5M"},
      {2 * kGiB, 1000, "2.2G"},
  };
  for (const auto& c : cases) EXPECT_EQ(HumanSize(c.bytes, c.base), c.text) << c.bytes << " base " << c.base;
}

}  // namespace
}  // namespace quarvelin
