// Value texts of the System Information window that no ordinary machine shows.
#include "ui/sysinfo/system_information_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "scripted_system_facts.h"

namespace quarvelin {
namespace {

// Feeds free and total swap counts and scripted names straight to the text functions, without a
// window. Halves go to the even neighbour: 1/8 free is 87.5 and gives 88, 3/8 free is 62.5 and
// gives 62. A total of 0 gives 0 whatever is free.
TEST(SwapUse, RoundsHalfToEvenAndNeverDividesByZero) {
  struct Case {
    std::uint64_t avail, total;
    std::int64_t use;
  };
  // 128 MiB, so eight of them make 1 GiB.
  constexpr std::uint64_t kEighth = std::uint64_t{1} << 27;
  for (const Case c :
       {Case{1 * kEighth, 8 * kEighth, 88}, Case{3 * kEighth, 8 * kEighth, 62}, Case{5 * kEighth, 8 * kEighth, 38},
        Case{7 * kEighth, 8 * kEighth, 12}, Case{8 * kEighth, 8 * kEighth, 0}, Case{0, 8 * kEighth, 100}, Case{0, 0, 0},
        Case{12345, 0, 0}, Case{999, 1000, 0}, Case{994, 1000, 1}, Case{1, 2, 50}, Case{1, 16, 94}}) {
    EXPECT_EQ(SwapUsePercent(c.avail, c.total), c.use) << c.avail << " of " << c.total;
  }
}

TEST(SwapUse, WorksOnCountsPastFourGiB) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  // (64 - 16) / 64 is 75 percent; neither count fits in 32 bits.
  EXPECT_EQ(SwapUsePercent(16 * kGiB, 64 * kGiB), 75);
}

// 255 characters is the longest name shown; one more counts as no name.
TEST(Names, LongerThan255CharactersOrMissingIsUnknown) {
  testing::ScriptedSystemFacts system;
  system.computerName = std::string(255, 'c');
  system.userName = std::string(256, 'u');
  EXPECT_EQ(ComputerNameText(system), std::string(255, 'c'));
  EXPECT_EQ(UserNameText(system), "Unknown");
  system.computerName.reset();
  system.userName = "tester";
  EXPECT_EQ(ComputerNameText(system), "Unknown");
  EXPECT_EQ(UserNameText(system), "tester");
}

}  // namespace
}  // namespace quarvelin
