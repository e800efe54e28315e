// The drives' sections of the settings file: read, written and left alone beside the eight settings.
#include "settings/drive_sections.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_settings_target.h"
#include "memory_settings_storage.h"
#include "settings/settings_file.h"

namespace quarvelin {
namespace {

const std::string kPath = "/opt/quarvelin/quarvelin.ini";

// A file as the earlier version saves it (CRLF, as a file moved from Windows keeps it).
const std::string kEarlierFile =
    "[Options]\r\nWarning Level=85\r\nRefresh Speed=3000\r\nDetails=1\r\nSmooth Movement=1\r\nOn Top=0\r\n"
    "Top=120\r\nLeft=200\r\nAlphaBlend=0\r\n";

// A file edited by hand: drive sections with odd spacing, comments, bad values, duplicates.
const std::string kHandEdited =
    "; my settings\n"
    "[Options]\nWarning Level=85\nRefresh Speed=3000\nDetails=1\nSmooth Movement=1\nOn Top=0\nTop=120\nLeft=200\n"
    "AlphaBlend=0\n"
    "\n"
    "[ Drive UUID=0B1C-9F2E ]\n  Warning Level = 097  \nHidden=0\n"
    "\n"
    "[Drive /boot]\nHidden=1\n; boot is always full\n"
    "[Drive /mnt/gone]\nWarning Level=70\n"
    "[Drive /bad]\nWarning Level=150\nHidden=yes\n"
    "[Drive /zero]\nWarning Level=0\n"
    "[Drive UUID=]\nWarning Level=80\n"
    "[Drive UUID=a b]\nWarning Level=80\n"
    "[drive /lower]\nWarning Level=60\n"
    "[Drive /boot]\nWarning Level=50\n"
    "[drive uuid=0b1c-9f2e]\nWarning Level=20\n"
    "[Drive /mnt/Data]\nWarning Level=91\n"
    "[Drive /half\nHidden=2\n";

class DriveSectionsTest : public ::testing::Test {
 protected:
  FakeSettingsTarget WindowAsRead() {
    FakeSettingsTarget window;
    ReadSettings(kPath, window, storage);
    return window;
  }
  // A save with the window as read and the drives as given, as the window's Save makes it.
  void Save(const DrivePreferences& drives) {
    FakeSettingsTarget window = WindowAsRead();
    WriteSettings(kPath, window, storage, drives);
  }

  MemorySettingsStorage storage;
};

TEST_F(DriveSectionsTest, AFileOfTheEarlierVersionIsReadAndSavedBackByteForByte) {
  storage.files[kPath] = kEarlierFile;
  const DrivePreferences drives = ReadDrivePreferences(kPath, storage);
  EXPECT_EQ(drives.WarningLevel({"", "/"}, 85), 85);
  EXPECT_FALSE(drives.AnyHidden());
  Save(drives);
  EXPECT_EQ(storage.files[kPath], kEarlierFile);
}

TEST_F(DriveSectionsTest, HandEditedSectionsReadAsTheFirstUsableValueOfEachDrive) {
  storage.files[kPath] = kHandEdited;
  const DrivePreferences drives = ReadDrivePreferences(kPath, storage);
  struct Case {
    DriveIdentity drive;
    std::optional<int> level;
    bool hidden;
  };
  const Case cases[] = {
      {{"0b1c-9f2e", "/data"}, 97, false},  // the second section of the UUID does not count
      {{"", "/boot"}, std::nullopt, true},  // nor the second one of /boot
      {{"", "/mnt/gone"}, 70, false},       // kept for the drive when it comes back
      {{"", "/bad"}, std::nullopt, false},  // out of range, not a number
      {{"", "/zero"}, std::nullopt, false},
      {{"", "/lower"}, std::nullopt, false},  // "drive" is not a drive section for a path
      {{"", "/mnt/data"}, std::nullopt, false},
      {{"", "/mnt/Data"}, 91, false},
      {{"", "/half"}, std::nullopt, true},  // a header without "]" still names its section
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drives.OwnLevel(c.drive), c.level) << c.drive.mountPoint;
    EXPECT_EQ(drives.Hidden(c.drive), c.hidden) << c.drive.mountPoint;
  }
  Save(drives);
  EXPECT_EQ(storage.files[kPath], kHandEdited);  // nothing changed: not one byte
}

TEST_F(DriveSectionsTest, ChangesTouchOnlyTheirLinesAndBadValuesSurviveASave) {
  storage.files[kPath] = kHandEdited;
  DrivePreferences drives = ReadDrivePreferences(kPath, storage);
  drives.SetOwnLevel({"0B1C-9F2E", ""}, std::nullopt);  // back to the common level
  drives.SetHidden({"", "/boot"}, false);
  drives.SetOwnLevel({"", "/zero"}, 40);
  drives.SetOwnLevel({"", "/mnt/data"}, 93);  // another drive than /mnt/Data
  drives.SetHidden({"", "/srv"}, true);
  drives.SetOwnLevel({"", "/srv"}, 99);
  drives.SetHidden({"", "/mnt/a]b"}, true);  // no section header can hold it: not written
  drives.SetHidden({"", "/mnt/line\nbreak"}, true);
  Save(drives);
  EXPECT_EQ(storage.files[kPath],
            "; my settings\n"
            "[Options]\nWarning Level=85\nRefresh Speed=3000\nDetails=1\nSmooth Movement=1\nOn Top=0\nTop=120\n"
            "Left=200\nAlphaBlend=0\n"
            "\n"
            "[ Drive UUID=0B1C-9F2E ]\nHidden=0\n"
            "\n"
            "[Drive /boot]\n; boot is always full\n"
            "[Drive /mnt/gone]\nWarning Level=70\n"
            "[Drive /bad]\nWarning Level=150\nHidden=yes\n"
            "[Drive /zero]\nWarning Level=40\n"
            "[Drive UUID=]\nWarning Level=80\n"
            "[Drive UUID=a b]\nWarning Level=80\n"
            "[drive /lower]\nWarning Level=60\n"
            "[Drive /boot]\nWarning Level=50\n"
            "[drive uuid=0b1c-9f2e]\nWarning Level=20\n"
            "[Drive /mnt/Data]\nWarning Level=91\n"
            "[Drive /half\nHidden=2\n"
            "[Drive /mnt/data]\nWarning Level=93\n"
            "[Drive /srv]\nWarning Level=99\nHidden=1\n");
  const DrivePreferences reread = ReadDrivePreferences(kPath, storage);
  EXPECT_EQ(reread.OwnLevel({"0b1c-9f2e", ""}), std::nullopt);  // the first section counts, now without one
  EXPECT_FALSE(reread.Hidden({"", "/boot"}));
  EXPECT_EQ(reread.OwnLevel({"", "/boot"}), std::nullopt);
  EXPECT_EQ(reread.OwnLevel({"", "/mnt/data"}), 93);
  EXPECT_EQ(reread.OwnLevel({"", "/mnt/Data"}), 91);
  EXPECT_TRUE(reread.Hidden({"", "/srv"}));
}

TEST_F(DriveSectionsTest, ANewFileKeepsTheEightSettingsFirstAndTheEarlierVersionReadsThem) {
  DrivePreferences drives;
  drives.SetOwnLevel({"4E2A-77", "/mnt/backup"}, 95);
  drives.SetHidden({"", "/boot/efi"}, true);
  FakeSettingsTarget window;
  window.warningLevel = 80;
  WriteSettings(kPath, window, storage, drives);
  EXPECT_EQ(storage.files[kPath],
            "[Options]\nWarning Level=80\nRefresh Speed=2000\nDetails=0\nSmooth Movement=1\nOn Top=0\nTop=300\n"
            "Left=339\nAlphaBlend=0\n[Drive UUID=4e2a-77]\nWarning Level=95\n[Drive /boot/efi]\nHidden=1\n");
  // The earlier version reads and saves only section Options: the drive sections stay as they are.
  const std::string written = storage.files[kPath];
  FakeSettingsTarget earlier = WindowAsRead();
  EXPECT_EQ(earlier.warningLevel, 80);
  earlier.warningLevel = 70;
  WriteSettings(kPath, earlier, storage);
  std::string expected = written;
  expected.replace(expected.find("=80"), 3, "=70");
  EXPECT_EQ(storage.files[kPath], expected);
  EXPECT_EQ(ReadDrivePreferences(kPath, storage).OwnLevel({"4e2a-77", ""}), 95);
}

TEST_F(DriveSectionsTest, ClearingEveryPreferenceOfADriveRemovesItsSectionAndDuplicateKeys) {
  storage.files[kPath] = kEarlierFile + "[Drive /boot]\r\nWarning Level=95\r\nWarning Level=96\r\nHidden=1\r\n";
  DrivePreferences drives = ReadDrivePreferences(kPath, storage);
  drives.SetOwnLevel({"", "/boot"}, std::nullopt);
  drives.SetHidden({"", "/boot"}, false);
  Save(drives);
  EXPECT_EQ(storage.files[kPath], kEarlierFile);
}

TEST_F(DriveSectionsTest, AnEmptiedSectionStaysWhereALaterOneOfTheDriveWouldTakeItsPlace) {
  storage.files[kPath] = kEarlierFile + "[Drive /boot]\r\nHidden=1\r\n[Drive /boot]\r\nWarning Level=50\r\n";
  DrivePreferences drives = ReadDrivePreferences(kPath, storage);
  EXPECT_EQ(drives.OwnLevel({"", "/boot"}), std::nullopt);
  drives.SetHidden({"", "/boot"}, false);
  Save(drives);
  EXPECT_EQ(storage.files[kPath], kEarlierFile + "[Drive /boot]\r\n[Drive /boot]\r\nWarning Level=50\r\n");
  EXPECT_EQ(ReadDrivePreferences(kPath, storage).OwnLevel({"", "/boot"}), std::nullopt);
}

TEST(DriveSectionNames, RoundTripForStorableKeysOnly) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"UUID=0b1c-9f2e", "Drive UUID=0b1c-9f2e"},
      {"/boot", "Drive /boot"},
      {"/mnt/with space", "Drive /mnt/with space"},
      {"/mnt/[x]", std::nullopt},
      {"/mnt/end ", std::nullopt},
      {"/mnt/a\rb", std::nullopt},
      {"relative", std::nullopt},
      {"UUID=", std::nullopt},
      {"UUID=a/b", std::nullopt},
  };
  for (const auto& [key, section] : cases) {
    EXPECT_EQ(DriveSectionName(key), section) << key;
    if (section) {
      EXPECT_EQ(DriveKeyOfSection(*section), key) << key;
    }
  }
  EXPECT_EQ(DriveKeyOfSection("DRIVE uuid=AB-CD"), "UUID=ab-cd");
  EXPECT_EQ(DriveKeyOfSection("Options"), std::nullopt);
  EXPECT_EQ(DriveKeyOfSection("Drive"), std::nullopt);
}

}  // namespace
}  // namespace quarvelin
