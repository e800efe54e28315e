/*
 * Checks the preferences kept for each drive, a warning level and a hidden flag, and the key they
 * are stored under. A drive identity becomes a key first, so two identities with the same UUID
 * share one entry wherever they are mounted. Cleared entries stay in the store, because a later
 * save has to visit them.
 */
#include "settings/drive_preferences.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quarvelin {
namespace {

TEST(DriveKey, IsTheUuidWhereThereIsOneElseTheMountPoint) {
  EXPECT_EQ(DriveKey({"0B1C-9F2E", "/media/stick"}), "UUID=0b1c-9f2e");
  EXPECT_EQ(DriveKey({"", "/boot"}), "/boot");
  EXPECT_EQ(IdentityOfKey("UUID=0b1c").uuid, "0b1c");
  EXPECT_EQ(IdentityOfKey("UUID=0b1c").mountPoint, "");
  EXPECT_EQ(IdentityOfKey("/mnt/UUID=x").mountPoint, "/mnt/UUID=x");
}

// Critical is the warning level plus half the rest up to 100, rounded up: 95 leaves 5, half is
// 2.5, so 97.5 becomes 98. At 100 both levels meet.
TEST(CheckLevelsFor, CriticalIsHalfwayToAFullDriveRoundedUp) {
  const std::pair<int, CheckLevels> cases[] = {
      {90, {90, 95}}, {95, {95, 98}}, {80, {80, 90}}, {99, {99, 100}}, {100, {100, 100}}, {1, {1, 51}}, {0, {0, 50}},
  };
  for (const auto& [level, expected] : cases) {
    EXPECT_EQ(CheckLevelsFor(level).warning, expected.warning) << level;
    EXPECT_EQ(CheckLevelsFor(level).critical, expected.critical) << level;
  }
}

TEST(DrivePreferences, ADrivesOwnLevelCountsElseTheCommonOne) {
  DrivePreferences drives;
  const DriveIdentity boot{"", "/boot"};
  const DriveIdentity backup{"4e2a-77", "/mnt/backup"};
  EXPECT_EQ(drives.WarningLevel(boot, 90), 90);
  drives.SetOwnLevel(boot, 97);
  drives.SetOwnLevel(backup, 99);
  EXPECT_EQ(drives.WarningLevel(boot, 90), 97);
  EXPECT_EQ(drives.WarningLevel({"", "/"}, 80), 80);
  EXPECT_EQ(drives.WarningLevel({"4E2A-77", "/elsewhere"}, 90), 99);  // the UUID counts, in any case
  EXPECT_EQ(drives.WarningLevel({"", "/mnt/backup"}, 90), 90);        // not its mount point
  EXPECT_EQ(drives.WarningLevel({"", "/BOOT"}, 90), 90);              // paths differ by case
  drives.SetOwnLevel(boot, std::nullopt);
  EXPECT_EQ(drives.OwnLevel(boot), std::nullopt);
  // Levels outside 1 to 100 are pulled to the nearer end, so 0 gives 1 and does not clear the
  // level; only nullopt does that.
  drives.SetOwnLevel(boot, 0);
  EXPECT_EQ(drives.OwnLevel(boot), 1);
  drives.SetOwnLevel(boot, 250);
  EXPECT_EQ(drives.OwnLevel(boot), 100);
}

TEST(DrivePreferences, HiddenDrivesAndWhatASaveMustVisit) {
  DrivePreferences drives;
  EXPECT_FALSE(drives.AnyHidden());
  drives.SetHidden({"", "/snap/core"}, false);  // a default on a drive never set leaves no entry
  drives.SetHidden({"AB-CD", "/mnt/a"}, true);
  drives.SetOwnLevel({"", "/boot"}, 95);
  EXPECT_TRUE(drives.Hidden({"ab-cd", "/x"}));
  EXPECT_FALSE(drives.Hidden({"", "/mnt/a"}));
  EXPECT_TRUE(drives.AnyHidden());
  // The mount point may be empty here, since the UUID alone finds the entry, in either case.
  drives.SetHidden({"ab-cd", ""}, false);
  drives.SetOwnLevel({"", "/boot"}, std::nullopt);
  EXPECT_FALSE(drives.AnyHidden());
  std::vector<std::string> visited;
  drives.ForEach([&](std::string_view key, const DrivePreference& preference) {
    EXPECT_EQ(preference, DrivePreference{}) << key;  // set back, still visited so a save clears them
    visited.emplace_back(key);
  });
  // Entries come in the order they were first set; sorted by bytes, "/boot" would come first.
  EXPECT_EQ(visited, (std::vector<std::string>{"UUID=ab-cd", "/boot"}));
}

}  // namespace
}  // namespace quarvelin
