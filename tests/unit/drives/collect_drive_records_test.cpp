/*
 * Checks the text lines that describe a machine's drives and the queries made to get them. A
 * scripted drive system supplies the answers, including failures, and counts the calls, so a test
 * can tell a drive that was left alone from one that was measured and gave nothing. A record has
 * eight fields parted by commas: letter, type number, label, file system, serial number, total KB,
 * free KB and free percent. The type number gets a minus sign when a network drive is unreachable.
 */
#include "drives/collect_drive_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "scripted_drive_system.h"

namespace quarvelin {
namespace {

using testing::MeasureFault;
using testing::ScriptedDrive;
using testing::ScriptedDriveSystem;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

// Starts from an empty list on every call and by default leaves out CD and removable drives, so a
// test that needs them has to ask.
std::vector<std::string> Survey(ScriptedDriveSystem& machine, bool includeCdRom = false,
                                bool includeRemovable = false) {
  std::vector<std::string> records;
  CollectDriveRecords(machine, records, includeCdRom, includeRemovable);
  return records;
}

TEST(CollectDriveRecords, LeavesOutRemovableAndCdRomAndMarksTheUnreachableNetworkDrive) {
  // 100 GiB are 104857600 KB and the serial number is written as two groups of four hex digits. Z:
  // has sizes and texts in the script to show that none of them reach its record.
  ScriptedDriveSystem machine{
      {'A', kDriveRemovable},
      {'C', kDriveFixed, kEntryFound, 100 * kGiB, 25 * kGiB, "SYSTEM", "NTFS", 0x1234ABCD, kSupportsSparseFiles},
      {'D', kDriveCdRom},
      {'Z', kDriveRemote, kDeviceGone, 5 * kGiB, kGiB, "SHARE", "NTFS", 0x11112222, kSupportsSparseFiles},
  };

  EXPECT_EQ(Survey(machine),
            (std::vector<std::string>{"C:,3,SYSTEM,NTFS,1234-ABCD,104857600,26214400,25", "Z:,-4,,,,0,0,100"}));
  EXPECT_EQ(machine.maskReads, 1);
  // An unreachable drive is neither measured nor asked for its volume.
  EXPECT_EQ(machine.Calls('Z').findFirst, 1);
  // The single media query is the findFirst counted above, so nothing followed it.
  EXPECT_EQ(machine.Calls('Z').Media(), 1);
  // Left-out drives cost only their type query.
  for (char letter : {'A', 'D'}) {
    EXPECT_EQ(machine.Calls(letter).driveType, 1) << letter;
    EXPECT_EQ(machine.Calls(letter).Media(), 0) << letter;
  }
  EXPECT_EQ(machine.errorModeChanges, 4);  // set and restored around C: and Z: only
}

TEST(CollectDriveRecords, EachUnreachableCodeGivesTheMinusSign) {
  // The record of an unreachable drive is fixed: no texts, sizes of 0 and 100 percent free.
  for (int code : {kBadNetPath, kNetworkBusy, kDeviceGone}) {
    ScriptedDriveSystem machine{{'E', kDriveRemote, code, kGiB, kGiB}};
    EXPECT_EQ(Survey(machine), std::vector<std::string>{"E:,-4,,,,0,0,100"}) << code;
  }
  // Every other result leads to measuring.
  for (int code : {kNoEntry, kPathNotFound, kAccessDenied, kNotReady, 52, 56}) {
    ScriptedDriveSystem machine{{'E', kDriveRemote, code, 4096, 1024, "L", "cifs", 1}};
    EXPECT_EQ(Survey(machine), std::vector<std::string>{"E:,4,L,cifs,0000-0001,4,1,25"}) << code;
  }
}

TEST(CollectDriveRecords, NeverTouchesTheMediaOfAAndB) {
  // Removable drives are asked for, so A: is not dropped by its type. The letter alone decides: A:
  // gets no minus sign despite its code, and B: is not measured although it is a network drive
  // that answers. Both show 0 percent, unlike the 100 of an unreachable drive.
  ScriptedDriveSystem machine{
      {'A', kDriveRemovable, kDeviceGone, kGiB, kGiB, "FLOPPY", "FAT", 7},
      {'B', kDriveRemote, kEntryFound, kGiB, kGiB, "SHARE", "NTFS", 7},
  };
  EXPECT_EQ(Survey(machine, false, true), (std::vector<std::string>{"A:,2,,,,0,0,0", "B:,4,,,,0,0,0"}));
  for (char letter : {'A', 'B'}) EXPECT_EQ(machine.Calls(letter).Media(), 0) << letter;
  // The error mode is still switched around them.
  EXPECT_EQ(machine.errorModeChanges, 4);
}

TEST(CollectDriveRecords, SwitchesDialogsOffAroundEveryQueryAndRestoresTheMode) {
  // One drive that works, one whose measuring breaks off with a fault and one that is unreachable:
  // the mode has to be restored on every one of these ways out.
  ScriptedDriveSystem machine{
      {'C', kDriveFixed, kEntryFound, kGiB, kGiB},
      {'E', kDriveFixed, kEntryFound, kGiB, kGiB, "", "", 0, 0, false, MeasureFault::kOnFree},
      {'F', kDriveRemote, kBadNetPath},
  };
  // A starting value other than 0 shows that the earlier mode is put back and not merely cleared.
  machine.errorMode = 0x8000;
  Survey(machine);
  EXPECT_EQ(machine.queriesWithDialogsOn, 0);
  EXPECT_EQ(machine.errorMode, 0x8000u);
  // Two changes, set and restore, for each of the three drives.
  EXPECT_EQ(machine.errorModeChanges, 6);
}

TEST(CollectDriveRecords, AppliesTheNtfsRuleOnlyToExactlyNtfsWithoutSparseFiles) {
  struct Case {
    const char* fileSystem;
    std::uint32_t flags;
    const char* expected;
  };
  // The third row sets every flag except the sparse one, so no other flag can stand in for it. The
  // name is compared with its case, which leaves "ntfs" and "Ntfs" as they are.
  const Case cases[] = {
      {"NTFS", 0, "NTFS v1.1"},
      {"NTFS", kSupportsSparseFiles, "NTFS"},
      {"NTFS", ~kSupportsSparseFiles, "NTFS v1.1"},
      {"ntfs", 0, "ntfs"},
      {"Ntfs", 0, "Ntfs"},
      {"FAT32", 0, "FAT32"},
  };
  for (const auto& c : cases) {
    ScriptedDriveSystem machine{{'C', kDriveFixed, kEntryFound, 2048, 1024, "X", c.fileSystem, 0, c.flags}};
    EXPECT_EQ(Survey(machine), std::vector<std::string>{std::string("C:,3,X,") + c.expected + ",0000-0000,2,1,50"})
        << c.fileSystem << " " << c.flags;
  }
}

TEST(CollectDriveRecords, WritesSizesByTheRulesOfTheRecord) {
  struct Case {
    // An empty value makes the query fail, and the failed size then counts as -1 byte: 4096 free
    // of -1 gives -409600 percent.
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> free;
    const char* sizes;  // total KB, free KB, free percent
  };
  // The percentage comes from the bytes, not from the truncated KB: 2047 of 2049 bytes gives 100,
  // where 1 KB of 2 KB would give 50. Halves go to the even neighbour.
  const Case cases[] = {
      {1023, 1023, "0,0,100"},                  // below 1 KB: truncated
      {0, 0, "0,0,0"},                          // a total of 0 becomes 1 byte
      {0, 5, "0,0,500"},                        // 5 bytes free of the 1-byte total
      {std::nullopt, std::nullopt, "0,0,100"},  // both queries fail: -1 of -1
      {std::nullopt, 4096, "0,4,-409600"},      // only the total fails
      {8192, std::nullopt, "8,0,0"},            // only the free query fails: -1 byte of 8192 rounds to 0
      {8 * 1024, 1024, "8,1,12"},               // 12.5 % rounds to the even 12
      {8 * 1024, 3 * 1024, "8,3,38"},           // 37.5 % rounds to the even 38
      {2049, 2047, "2,1,100"},                  // 99.9 % rounds up
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(),
       "9007199254740991,9007199254740991,100"},
  };
  for (const auto& c : cases) {
    ScriptedDriveSystem machine{{'C', kDriveFixed, kEntryFound, c.total, c.free, "L", "ext4", 0xABCD}};
    EXPECT_EQ(Survey(machine), std::vector<std::string>{std::string("C:,3,L,ext4,0000-ABCD,") + c.sizes}) << c.sizes;
  }
}

TEST(CollectDriveRecords, FreeFarAboveTotalSaturatesTheFreePercent) {
  // The total of C: becomes 1 byte and that of D: -1, so 100 times the largest 64-bit number
  // overflows upwards for one and downwards for the other. The result has to be clamped, as
  // converting a floating-point value that does not fit into an integer is undefined in C++.
  ScriptedDriveSystem machine{
      {'C', kDriveFixed, kEntryFound, 0, std::numeric_limits<std::int64_t>::max()},
      {'D', kDriveFixed, kEntryFound, std::nullopt, std::numeric_limits<std::int64_t>::max()},
  };
  EXPECT_EQ(Survey(machine), (std::vector<std::string>{"C:,3,,,0000-0000,0,9007199254740991,9223372036854775807",
                                                       "D:,3,,,0000-0000,0,9007199254740991,-9223372036854775808"}));
}

TEST(CollectDriveRecords, AFailureWhileMeasuringKeepsTheRecordAndTheTextsAlreadyRead) {
  struct Case {
    MeasureFault fault;
    const char* expected;
  };
  // Wherever the fault strikes, the record has the same shape: texts empty, sizes 0 and 100
  // percent, even when it comes from the volume query.
  const Case cases[] = {
      {MeasureFault::kOnTotal, "C:,3,,,,0,0,100"},
      {MeasureFault::kOnFree, "C:,3,,,,0,0,100"},
      {MeasureFault::kOnVolumeInfo, "C:,3,,,,0,0,100"},
  };
  for (const auto& c : cases) {
    ScriptedDriveSystem machine{
        {'C', kDriveFixed, kEntryFound, kGiB, kGiB, "SYS", "NTFS", 1, 0, false, c.fault},
        {'D', kDriveFixed, kEntryFound, 2048, 1024, "DATA", "ext4", 2},
    };
    EXPECT_EQ(Survey(machine), (std::vector<std::string>{c.expected, "D:,3,DATA,ext4,0000-0002,2,1,50"}));
  }
}

TEST(CollectDriveRecords, AFailedVolumeQueryLeavesTheTextsEmptyAndTheSizesStand) {
  // The last value makes the volume query report failure without a fault. The serial number then
  // stays empty, which differs from the 0000-0000 of a volume whose number is 0, and 4096 and 2048
  // bytes still give 4 and 2 KB.
  ScriptedDriveSystem machine{{'C', kDriveFixed, kEntryFound, 4096, 2048, "SYS", "NTFS", 1, 0, true}};
  EXPECT_EQ(Survey(machine), std::vector<std::string>{"C:,3,,,,4,2,50"});
}

TEST(CollectDriveRecords, MeasuresAnEmptyCdDriveWhenAskedTo) {
  // Both sizes fail, so the percentage is -1 of -1, which is 100, and -1 byte is truncated to 0
  // KB.
  ScriptedDriveSystem machine{{'D', kDriveCdRom, kNotReady, std::nullopt, std::nullopt, "", "", 0, 0, true}};
  EXPECT_EQ(Survey(machine, true, false), std::vector<std::string>{"D:,5,,,,0,0,100"});
  // The not-ready answer does not cut the survey short: four queries reach the media, against one
  // for an unreachable network drive.
  EXPECT_EQ(machine.Calls('D').Media(), 4);
}

TEST(CollectDriveRecords, KeepsCommasAndControlCharactersOutOfTheFields) {
  // A comma inside a field would shift every field after it for a reader that splits the record,
  // so it becomes a semicolon; the line feed, which would break the record in two, becomes a
  // question mark.
  ScriptedDriveSystem machine{{'C', kDriveFixed, kEntryFound, 2048, 1024, "Backup, old\n", "fuse.a,b", 0x0000ABCD}};
  const auto records = Survey(machine);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "C:,3,Backup; old?,fuse.a;b,0000-ABCD,2,1,50");
}

TEST(CollectDriveRecords, AppendsAfterLinesAlreadyThereInLetterOrder) {
  // Scripted out of order on purpose. None of these types is removable or CD, so they are recorded
  // without being asked for.
  ScriptedDriveSystem machine{
      {'Y', kDriveRamDisk, kEntryFound, 2048, 2048},
      {'E', kDriveUnknown, kEntryFound, 2048, 0},
      {'C', kDriveNoRootDir, kPathNotFound, std::nullopt, std::nullopt, "", "", 0, 0, true},
  };
  // Calls the collector directly, as the Survey helper would begin with an empty list and could
  // not show that earlier lines are kept.
  std::vector<std::string> records{"kept"};
  CollectDriveRecords(machine, records, false, false);
  EXPECT_EQ(records, (std::vector<std::string>{"kept", "C:,1,,,,0,0,100", "E:,0,,,0000-0000,2,0,0",
                                               "Y:,6,,,0000-0000,2,2,100"}));
}

TEST(CollectDriveRecords, AnEmptyDriveTableGivesNoRecords) {
  ScriptedDriveSystem machine;
  // Both switches are on, so no filter can be the reason for the empty result.
  EXPECT_TRUE(Survey(machine, true, true).empty());
}

}  // namespace
}  // namespace quarvelin
