/*
 * Checks how a list of drives is narrowed by file system type and by path. A path is made absolute
 * and normal as plain text, the longest mount folder above it is found, and the device number of
 * that mount leads to the drive. SelectDrives() changes the survey in place, totals included, and
 * returns an error text that is empty on success. The fixture therefore builds a new survey for
 * each selection and ties drives to mounts through matching device numbers.
 */
#include "cli/drive_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_drive_system.h"

namespace quarvelin {
namespace {

using testing::ScriptedDrive;
using testing::ScriptedDriveSystem;

TEST(DriveSelection, PathsAreMadeNormalWithoutAskingTheFileSystem) {
  const struct {
    const char* path;
    const char* normal;
  } cases[] = {
      {"/", "/"},      {"/a/./b/../c/", "/a/c"},     {"x/y", "/home/me/x/y"}, {".", "/home/me"},
      {"..", "/home"}, {"//srv//data", "/srv/data"}, {"/../..", "/"},
  };
  // The second argument counts only for relative paths. In "/a/./b/../c/" the dot goes, "b" and
  // ".." cancel out and the last slash is dropped; ".." at the root stays there.
  for (const auto& c : cases) EXPECT_EQ(NormalPath(c.path, "/home/me"), c.normal) << c.path;
}

TEST(DriveSelection, TheHoldingMountIsTheLongestFolderAboveThePath) {
  const std::vector<MountPlace> mounts{{"/", 1}, {"/srv", 2}, {"/srv/data", 3}, {"/srv", 4}, {"/srvx", 5}};
  const struct {
    const char* path;
    int mount;
  } cases[] = {
      {"/", 0},      {"/etc/passwd", 0}, {"/srv", 3},  // a later mount at the same place hides the first
      {"/srv/a", 3}, {"/srv/data", 2},   {"/srv/data/x", 2}, {"/srvx/y", 4}, {"/srvxy", 0},
  };
  // The result is an index into the list, not a device number. "/srvxy" falls to "/" because whole
  // folder names must match, not just leading letters.
  for (const auto& c : cases) EXPECT_EQ(HoldingMount(c.path, mounts), c.mount) << c.path;
  EXPECT_EQ(HoldingMount("/a", {{"/b", 1}}), -1);
}

// C: "/", D: "/srv" (tmpfs), E: "/mnt/usb" (vfat); "/home" is a second mount of C:'s device,
// "/dev/shm" a mount that is no drive.
class DriveSelectionOnAMachine : public ::testing::Test {
 protected:
  DriveSurvey Survey() {
    ScriptedDriveSystem machine{
        {'C', kDriveFixed, kEntryFound, 8 << 20, 4 << 20, "SYS", "ext4"},
        {'D', kDriveRamDisk, kEntryFound, 1 << 20, 1 << 20, "", "tmpfs"},
        {'E', kDriveFixed, kEntryFound, 2 << 20, 1 << 20, "USB", "vfat"},
    };
    DriveSurvey survey = SurveyDrives(machine, false);
    const char* folders[] = {"/", "/srv", "/mnt/usb"};
    // Relies on the rows coming in the order C:, D:, E:, which gives them the devices 10, 11 and
    // 12.
    for (std::size_t i = 0; i < survey.rows.size(); ++i) {
      survey.rows[i].mountPoint = folders[i];
      survey.rows[i].device = static_cast<dev_t>(10 + i);
    }
    return survey;
  }
  // Device 99 belongs to no row, so a path below "/dev/shm" finds a mount but no drive.
  std::vector<MountPlace> mounts_{{"/", 10}, {"/srv", 11}, {"/mnt/usb", 12}, {"/home", 10}, {"/dev/shm", 99}};

  std::vector<std::string> Selected(const DriveSelection& selection, std::string* error = nullptr) {
    DriveSurvey survey = Survey();
    const std::string said = SelectDrives(survey, selection, mounts_);
    if (error) *error = said;
    std::vector<std::string> drives;
    for (const auto& row : survey.rows) drives.push_back(row.drive);
    return drives;
  }
};

TEST_F(DriveSelectionOnAMachine, ByTypeAndByPath) {
  using Drives = std::vector<std::string>;
  EXPECT_EQ(Selected({}), (Drives{"C:", "D:", "E:"}));
  // The fields are types to keep, types to leave out, paths, and the folder that relative paths
  // start from.
  EXPECT_EQ(Selected({{"tmpfs"}, {}, {}, "/"}), Drives{"D:"});
  EXPECT_EQ(Selected({{"tmpfs", "vfat"}, {}, {}, "/"}), (Drives{"D:", "E:"}));
  EXPECT_EQ(Selected({{}, {"tmpfs"}, {}, "/"}), (Drives{"C:", "E:"}));
  // The result keeps the order of the survey, not that of the paths.
  EXPECT_EQ(Selected({{}, {}, {"/mnt/usb/photos", "srv", "/etc"}, "/"}), (Drives{"C:", "D:", "E:"}));
  EXPECT_EQ(Selected({{}, {}, {"../usb"}, "/mnt/cdrom"}), Drives{"E:"});
  EXPECT_EQ(Selected({{}, {}, {"/home/me"}, "/"}), Drives{"C:"});  // on C:'s device
  // "/etc" picks C:, but its type is left out: a drive has to pass both tests.
  EXPECT_EQ(Selected({{}, {"ext4"}, {"/etc"}, "/"}), Drives{});
}

TEST_F(DriveSelectionOnAMachine, APathOnNoDriveIsNamed) {
  std::string error;
  const auto drives = Selected({{}, {}, {"/srv", "/dev/shm/x"}, "/"}, &error);
  EXPECT_EQ(error, "'/dev/shm/x' is on no drive of the list");
  // One bad path stops the whole selection, although "/srv" alone would have matched D:.
  EXPECT_EQ(drives.size(), 3u);  // left as it was
}

TEST_F(DriveSelectionOnAMachine, FixedTotalsCoverTheSelectedDrivesOnly) {
  DriveSurvey survey = Survey();
  // 8 MiB of C: and 2 MiB of E:, in KB; the RAM disk D: does not count as fixed.
  EXPECT_EQ(survey.fixedTotals.totalKB, 8 * 1024 + 2 * 1024);
  ASSERT_EQ(SelectDrives(survey, {{}, {}, {"/mnt/usb"}, "/"}, mounts_), "");
  EXPECT_EQ(survey.fixedTotals.totalKB, 2 * 1024);
  EXPECT_EQ(survey.fixedBytes.total, 2 << 20);
  EXPECT_EQ(survey.fixedBytes.available, 1 << 20);
}

}  // namespace
}  // namespace quarvelin
