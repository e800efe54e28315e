#include "drives/drive_type_code.h"

#include <gtest/gtest.h>

#include "drives/fixed_totals.h"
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
    EXPECT_EQ(CountsInFixedTotals(reading), c.fixed) << c.field;
  }
}

TEST(FixedTotals, SumFixedDrivesAndKeepUsedAndShareUpToDate) {
  FixedTotals totals;
  AddToFixedTotals(totals, ReadDriveTypeCode("3"), 8192, 1024);
  AddToFixedTotals(totals, ReadDriveTypeCode("-3"), 8192, 8192);
  AddToFixedTotals(totals, ReadDriveTypeCode("4"), 8192, 8192);
  EXPECT_EQ(totals.totalKB, 8192);
  EXPECT_EQ(totals.freeKB, 1024);
  EXPECT_EQ(totals.usedKB, 7168);
  EXPECT_EQ(totals.utilizationPercent, 88);  // 12.5 % free rounds to 12
  // A drive that does not count still brings used and the share up to date, as the window's pass does.
  totals.totalKB = 100;
  totals.freeKB = 50;
  AddToFixedTotals(totals, ReadDriveTypeCode("5"), 1, 1);
  EXPECT_EQ(totals.usedKB, 50);
  EXPECT_EQ(totals.utilizationPercent, 50);
}

}  // namespace
}  // namespace quarvelin
