#include "drives/drive_type_code.h"

#include <gtest/gtest.h>

#include "platform/drive_system.h"

namespace quarvelin {
namespace {

// The one reading the window and the terminal view share: "-" marks an unreachable drive, also
// one of unknown kind ("-0"); only the exact code of a fixed drive counts in the fixed totals.
TEST(DriveTypeCode, KindReachabilityAndFixedTotals) {
  const struct {
    const char* field;
    std::int64_t code;
    int kind;
    bool unreachable;
    bool fixed;
  } cases[] = {
      {"3", 3, kDriveFixed, false, true},    {"-3", -3, kDriveFixed, true, false},
      {"-0", 0, kDriveUnknown, true, false}, {"6", 6, kDriveRamDisk, false, false},
      {"-4", -4, kDriveRemote, true, false}, {"1", 1, kDriveNoRootDir, false, false},
      {"7", 7, kDriveUnknown, false, false}, {"-9223372036854775808", INT64_MIN, kDriveUnknown, true, false},
      {"03", 3, kDriveFixed, false, false},  {"", 0, kDriveUnknown, false, false},
      {"x", 0, kDriveUnknown, false, false},
  };
  for (const auto& c : cases) {
    const DriveTypeReading reading = ReadDriveTypeCode(c.field);
    EXPECT_EQ(reading.code, c.code) << c.field;
    EXPECT_EQ(reading.kind, c.kind) << c.field;
    EXPECT_EQ(reading.unreachable, c.unreachable) << c.field;
    EXPECT_EQ(reading.fixed, c.fixed) << c.field;
  }
}

}  // namespace
}  // namespace quarvelin
