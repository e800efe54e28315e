#include "drives/drive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drives/drive_kinds.h"
#include "scripted_drive_system.h"

namespace quarvelin {
namespace {

using testing::ScriptedDrive;
using testing::ScriptedDriveSystem;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

std::vector<Drive> Collect(ScriptedDriveSystem& machine, bool all = false) {
  std::vector<Drive> drives;
  CollectDrives(machine, drives, all, all);
  return drives;
}

// The TOTAL row sums reachable fixed drives with sizes a file system can have; a drive reporting
// more free than total, an unreachable fixed drive and other kinds add nothing.
TEST(SumFixedDrives, CountsOnlyMeasurableReachableFixedDrives) {
  ScriptedDriveSystem machine{
      {'C', kDriveFixed, kEntryFound, 8192, 1024},
      {'D', kDriveFixed, kDeviceGone, 8192, 8192},
      {'E', kDriveRemote, kEntryFound, 8192, 8192},
      {'F', kDriveFixed, kEntryFound, kGiB, 2 * kGiB},  // impossible: free above total
      {'G', kDriveFixed, kEntryFound, 4096, std::nullopt},
  };
  const FixedSums sums = SumFixedDrives(Collect(machine));
  EXPECT_EQ(sums.totals.totalKB, 8);
  EXPECT_EQ(sums.totals.freeKB, 1);
  EXPECT_EQ(sums.totals.usedKB, 7);
  EXPECT_EQ(sums.totals.utilizationPercent, 88);  // 12.5 % free rounds to 12
  EXPECT_EQ(sums.bytes.total, 8192);
  EXPECT_EQ(sums.bytes.available, 1024);
}

TEST(CollectDrives, TypesEachDriveAndKeepsItsRecordExactlyAsBefore) {
  ScriptedDriveSystem machine{
      {'C', kDriveFixed, kEntryFound, 100 * kGiB, 25 * kGiB, "/", "ext4", 0x1234ABCD},
      {'H', kDriveRemote, kDeviceGone},
  };
  machine.Drive('C').rootFolder = "/";
  machine.Drive('H').rootFolder = "/mnt/nas";
  machine.origins['C'] = {"31", "/dev/sda2", "ext4", 0x802, "0f1e-uuid", 26 * kGiB, DriveInodes{1000, 250}, true};
  // Figures the mount gave before it stopped answering are not the drive's now.
  machine.origins['H'] = {"44", "//nas/share", "cifs", 0x30, "", std::nullopt, DriveInodes{10, 5}, true};
  const std::vector<Drive> drives = Collect(machine);
  ASSERT_EQ(drives.size(), 2u);

  const Drive& c = drives[0];
  EXPECT_EQ(c.drive, "C:");
  EXPECT_EQ(c.identity, "31");
  EXPECT_EQ(c.Caption(), "C: (/)");
  EXPECT_EQ(c.label, "");  // named by its mount point: no label of its own
  EXPECT_EQ(c.source, "/dev/sda2");
  EXPECT_EQ(c.uuid, "0f1e-uuid");
  ASSERT_TRUE(c.Measurable());
  EXPECT_EQ(c.bytes->total, 100 * kGiB);
  EXPECT_EQ(c.bytes->available, 25 * kGiB);
  EXPECT_EQ(c.bytes->free, 26 * kGiB);
  EXPECT_EQ(c.UsedShare(), 75);
  EXPECT_TRUE(c.Fixed());
  ASSERT_TRUE(c.inodes.has_value());
  EXPECT_EQ(c.inodes->Used(), 750);
  EXPECT_TRUE(c.readOnly);
  EXPECT_EQ(DriveRecordOf(c), "C:,3,/,ext4,1234-ABCD,104857600,26214400,25");

  // An unreachable drive keeps the file system type its mount table gives, in the record too.
  const Drive& h = drives[1];
  EXPECT_TRUE(h.unreachable);
  EXPECT_FALSE(h.Openable());
  EXPECT_FALSE(h.Measurable());
  EXPECT_EQ(h.fileSystem, "cifs");
  EXPECT_FALSE(h.inodes.has_value());
  EXPECT_FALSE(h.readOnly);
  EXPECT_EQ(DriveRecordOf(h), "H:,-4,,cifs,,0,0,100");
}

TEST(CollectDrives, DrivesAfterZComeLastWithoutALetterOrARecord) {
  ScriptedDriveSystem machine{{'Z', kDriveRamDisk, kEntryFound, 4096, 2048, "/z", "tmpfs", 1}};
  UnletteredDrive beyond;
  beyond.rootFolder = "/mnt/30";
  beyond.type = kDriveRamDisk;
  beyond.totalBytes = 8192;
  beyond.freeBytesForCaller = 0;
  beyond.volume = VolumeInformation{"/mnt/30", "tmpfs", 2, 0};
  beyond.origin.identity = "97";
  beyond.origin.fileSystem = "tmpfs";
  machine.unlettered.push_back(beyond);
  UnletteredDrive removable = beyond;
  removable.type = kDriveRemovable;
  machine.unlettered.push_back(removable);

  const std::vector<Drive> drives = Collect(machine);
  ASSERT_EQ(drives.size(), 2u);  // the removable one is left out as a lettered one would be
  const Drive& last = drives[1];
  EXPECT_EQ(last.letter, '\0');
  EXPECT_EQ(last.drive, "");
  EXPECT_EQ(last.identity, "97");
  EXPECT_EQ(last.Caption(), "/mnt/30");
  EXPECT_EQ(last.UsedShare(), 100);
  EXPECT_EQ(DriveRecordOf(last), "");
  EXPECT_EQ(Collect(machine, true).size(), 3u);
}

// A volume the system names by its mount point has no label of its own: the name is compared with
// the mount point as the record writes it (commas as ";", control characters as "?").
TEST(CollectDrives, AVolumeNamedByItsMountPointHasNoLabelOfItsOwn) {
  const struct {
    const char* mountPoint;
    const char* volumeName;
    const char* label;
  } cases[] = {
      {"/mnt/data", "/mnt/data", ""},          // named by its mount point
      {"/mnt/a,b\n", "/mnt/a,b\n", ""},        // the same, with a comma and a control character
      {"/mnt/a,b", "/mnt/a;b", ""},            // the same name as the record writes it
      {"/mnt/data", "DATA", "DATA"},           // a label of its own
      {"/mnt/data", "/mnt/dat", "/mnt/dat"},   // shorter than the mount point
      {"/mnt/dat", "/mnt/data", "/mnt/data"},  // longer than the mount point
  };
  for (const auto& c : cases) {
    ScriptedDriveSystem machine{{'D', kDriveFixed, kEntryFound, 8192, 4096, c.volumeName, "ext4"}};
    machine.Drive('D').rootFolder = c.mountPoint;
    const std::vector<Drive> drives = Collect(machine);
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].label, c.label) << c.mountPoint << " named " << c.volumeName;
  }
}

// Entries of an earlier pass are filled afresh, with nothing of the drive they held before.
TEST(CollectDrives, ReusedEntriesKeepNothingOfTheirEarlierDrive) {
  ScriptedDriveSystem machine{{'C', kDriveFixed, kEntryFound, 4096, 1024, "SYS", "NTFS", 9}};
  machine.origins['C'] = {"5", "/dev/x", "ntfs3", 1, "UUID-1", 100, DriveInodes{64, 32}, true};
  std::vector<Drive> drives;
  CollectDrives(machine, drives, false, false);
  machine.Add({'C', kDriveRemote, kBadNetPath});
  machine.origins.clear();
  CollectDrives(machine, drives, false, false);
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].identity, "C:");
  EXPECT_EQ(drives[0].volumeName, "");
  EXPECT_EQ(drives[0].serial, "");
  EXPECT_EQ(drives[0].uuid, "");
  EXPECT_EQ(drives[0].source, "");
  EXPECT_FALSE(drives[0].bytes.has_value());
  EXPECT_FALSE(drives[0].inodes.has_value());
  EXPECT_FALSE(drives[0].readOnly);
  EXPECT_EQ(DriveRecordOf(drives[0]), "C:,-4,,,,0,0,100");
}

TEST(DriveKinds, OneTableNamesPicturesAndHeadings) {
  EXPECT_EQ(KindName(kDriveRemote), "Network");
  EXPECT_EQ(KindInfo(kDriveRemote).headingSuffix, " - Remote / Network");
  EXPECT_EQ(KindInfo(kDriveCdRom).picture, 0);
  for (int outside : {-1, 7, 1000}) {
    EXPECT_EQ(KindName(outside), "Unknown") << outside;
    EXPECT_EQ(KindInfo(outside).headingSuffix, "") << outside;
  }
}

}  // namespace
}  // namespace quarvelin
