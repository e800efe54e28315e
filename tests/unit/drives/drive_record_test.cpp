/*
 * Checks the text form of a drive's facts: a formatter joins them with commas into one record, a
 * splitter takes the record apart into eight text fields, and two helpers write the volume serial
 * and read the numbers. The splitter cuts at plain commas, so a comma left in the label would
 * shift each later field. It judges nothing: missing fields come back empty and surplus text stays
 * in the last one.
 */
#include "drives/drive_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace quarvelin {
namespace {

TEST(VolumeSerialText, WritesTwoGroupsOfFourUpperCaseDigits) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x0000ABCD, "0000-ABCD"}, {0, "0000-0000"}, {0xFFFFFFFF, "FFFF-FFFF"}, {0x1A2B0003, "1A2B-0003"}};
  for (const auto& [serial, text] : cases) EXPECT_EQ(VolumeSerialText(serial), text);
}

TEST(SplitDriveRecord, TakesSevenFieldsUpToTheNextCommaAndLeavesTheRest) {
  const auto fields = SplitDriveRecord("C:,-4,SYS,NTFS v1.1,0000-ABCD,123,45,67");
  EXPECT_EQ(fields.drive, "C:");
  EXPECT_EQ(fields.typeCode, "-4");
  EXPECT_EQ(fields.label, "SYS");
  EXPECT_EQ(fields.fileSystem, "NTFS v1.1");
  EXPECT_EQ(fields.serial, "0000-ABCD");
  EXPECT_EQ(fields.totalKb, "123");
  EXPECT_EQ(fields.freeKb, "45");
  EXPECT_EQ(fields.freePercent, "67");

  EXPECT_EQ(SplitDriveRecord("E:,3,,,,0,0,100").label, "");
  EXPECT_EQ(SplitDriveRecord("E:,3,,,,0,0,100").freeKb, "0");
  // The first seven commas end the fields a to g, so the eighth field keeps "h,i" with its comma.
  EXPECT_EQ(SplitDriveRecord("a,b,c,d,e,f,g,h,i").freePercent, "h,i");
  const auto shortRecord = SplitDriveRecord("C:,3");
  EXPECT_EQ(shortRecord.typeCode, "3");
  EXPECT_EQ(shortRecord.label, "");
  EXPECT_EQ(shortRecord.freeKb, "");
}

TEST(FormatDriveRecord, RoundTripsThroughTheSplitterWhateverTheLabelHolds) {
  const char* labels[] = {"", "plain", "a,b,,c", "tab\there", "\x7f", "/media/user/USB DISK", "Ünïcode"};
  for (const char* label : labels) {
    DriveFacts facts;
    facts.letter = 'K';
    facts.type = 2;
    facts.label = label;
    facts.fileSystem = "vfat";
    facts.serial = 0x1234ABCD;
    facts.totalBytes = 10 * 1024;
    facts.freeBytes = 5 * 1024;
    const auto record = FormatDriveRecord(facts);
    const auto fields = SplitDriveRecord(record);
    EXPECT_EQ(fields.fileSystem, "vfat") << record;
    EXPECT_EQ(fields.serial, "1234-ABCD") << record;
    EXPECT_EQ(fields.totalKb, "10") << record;
    EXPECT_EQ(fields.freePercent, "50") << record;
    // Only the length is compared, because characters of the label may be replaced one for one;
    // "a,b,,c" must still come back as six bytes.
    EXPECT_EQ(fields.label.size(), std::string(label).size()) << record;
  }
}

TEST(ReadRecordNumber, ReadsSignedDecimalsOnly) {
  EXPECT_EQ(ReadRecordNumber("0"), 0);
  EXPECT_EQ(ReadRecordNumber("-4"), -4);
  EXPECT_EQ(ReadRecordNumber("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  // 9223372036854775808 is one above the int64 maximum and must be refused, not wrapped or
  // clamped.
  for (const char* bad : {"", " 1", "1 ", "+1", "12a", "9223372036854775808", "-"})
    EXPECT_EQ(ReadRecordNumber(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace quarvelin
