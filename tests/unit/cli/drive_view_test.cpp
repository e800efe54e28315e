/*
 * Pins down the three forms in which a drive survey is printed: records for programs, a table for
 * people and JSON. Most tests script a machine, run SurveyDrives() on it once or more and compare
 * the formatted text in full, so column widths, rounding and line ends are part of what is
 * checked. Drives that cannot be measured or reached run through all three forms, since each shows
 * them in its own way. Other tests cover colour, narrow terminals, df-like columns and texts that
 * could upset a terminal.
 */
#include "cli/drive_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/terminal_text.h"
#include "scripted_drive_system.h"

namespace quarvelin {
namespace {

using testing::ScriptedDrive;
using testing::ScriptedDriveSystem;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kGiB = std::int64_t{1} << 30;
// The escape sequence that switches a terminal to red text; finding it in a line is how the tests
// tell a warning.
constexpr std::string_view kRed = "\x1b[31m";

// Takes the drive by value, so a braced list can be completed with its root folder in a single
// expression.
ScriptedDrive At(ScriptedDrive drive, std::string rootFolder) {
  drive.rootFolder = std::move(rootFolder);
  return drive;
}

// A: removable, C: fixed, D: CD-ROM, E: RAM disk, F: an almost full fixed disk, G: a fixed disk
// that cannot be measured, Z: a network drive whose server is gone.
ScriptedDriveSystem Machine() {
  return ScriptedDriveSystem{
      At({'A', kDriveRemovable, kEntryFound, 0, 0, "STICK", "vfat", 0x1234ABCD}, "/media/stick"),
      At({'C', kDriveFixed, kEntryFound, 100 * kGiB, 25 * kGiB, "SYSTEM", "ext4", 0x0000ABCD}, "/"),
      At({'D', kDriveCdRom, kNotReady, std::nullopt, std::nullopt, "", "", 0, 0, true}, "/media/cdrom"),
      At({'E', kDriveRamDisk, kEntryFound, 2 * kGiB, 2 * kGiB, "/tmp", "tmpfs", 0x11112222}, "/tmp"),
      At({'F', kDriveFixed, kEntryFound, 1000 * kMiB, 50 * kMiB, "/srv/data", "xfs", 0xFFFF0001}, "/srv/data"),
      At({'G', kDriveFixed, kEntryFound, std::nullopt, std::nullopt, "/mnt/gone", "ext4"}, "/mnt/gone"),
      At({'Z', kDriveRemote, kDeviceGone, kGiB, kGiB, "SHARE", "nfs4", 1}, "/mnt/share"),
  };
}

// A default style with just the colour switch and the warning level, in percent used, set.
TableStyle Coloured(bool colour, int warningLevel) {
  TableStyle style;
  style.colour = colour;
  style.warningLevel = warningLevel;
  return style;
}

// Splits at line feeds and drops them. The line feed that ends the text adds no empty last line,
// so the counts below are those of printed lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(DriveView, RecordsAreTheWindowsRecordsOneALine) {
  ScriptedDriveSystem machine = Machine();
  const DriveSurvey survey = SurveyDrives(machine, false);
  // The fields are drive, type code, label, file system, serial, total KB, free KB and percent
  // free. C: has 25 of 100 GiB free, hence 25, where the table shows 75% used. G: cannot be
  // measured and gets 0,0,100; the unreachable Z: has its type code negated and its texts left
  // blank.
  EXPECT_EQ(FormatRecords(survey),
            "C:,3,SYSTEM,ext4,0000-ABCD,104857600,26214400,25\n"
            "E:,6,/tmp,tmpfs,1111-2222,2097152,2097152,100\n"
            "F:,3,/srv/data,xfs,FFFF-0001,1024000,51200,5\n"
            "G:,3,/mnt/gone,ext4,0000-0000,0,0,100\n"
            "Z:,-4,,,,0,0,100\n");
  // Formatting must work from the survey alone and not go back to the machine.
  EXPECT_EQ(machine.maskReads, 1);  // one survey
}

TEST(DriveView, AllAddsRemovableAndCdRomDrives) {
  ScriptedDriveSystem machine = Machine();
  const DriveSurvey survey = SurveyDrives(machine, true);
  // A: and D: join the five drives of the plain survey and take their places by letter, so the
  // indexes here differ from those in the other tests.
  ASSERT_EQ(survey.rows.size(), 7u);
  EXPECT_EQ(survey.rows[0].drive, "A:");
  EXPECT_EQ(survey.rows[0].kind, kDriveRemovable);
  EXPECT_EQ(survey.rows[2].drive, "D:");
  EXPECT_EQ(survey.rows[2].kind, kDriveCdRom);
  EXPECT_FALSE(survey.rows[2].Measurable());
  // Neither is a fixed drive, so the totals stay those of C:, F: and G:.
  EXPECT_EQ(survey.fixedTotals.totalKB, 104857600 + 1024000);
}

TEST(DriveView, TableForPeopleWithTotalLine) {
  ScriptedDriveSystem machine = Machine();
  const std::string table = FormatTable(SurveyDrives(machine, false), TableStyle{});
  // A label that merely repeats the mount point is not printed twice, as for E: and F:, while
  // "SYSTEM" follows in brackets. The last line adds C: and F:, 102 400 + 1 000 MB; of these 77
  // 750 MB are used, which is 75%.
  EXPECT_EQ(table,
            "Drive  Mounted on / label  File system  Kind           Total       Free  Used\n"
            "C:     / (SYSTEM)          ext4         Fixed     102 400 MB  25 600 MB  75%\n"
            "E:     /tmp                tmpfs        RAM Disk    2 048 MB   2 048 MB  0%\n"
            "F:     /srv/data           xfs          Fixed       1 000 MB      50 MB  95%\n"
            "G:     /mnt/gone           ext4         Fixed              -          -  not measurable\n"
            "Z:     /mnt/share                       Network            -          -  unreachable\n"
            "TOTAL  fixed drives                               103 400 MB  25 650 MB  75%\n");
  EXPECT_EQ(table.find('\x1b'), std::string::npos);
}

TEST(DriveView, ColourMarksDrivesAtOrAboveTheWarningLevelOnly) {
  ScriptedDriveSystem machine = Machine();
  const DriveSurvey survey = SurveyDrives(machine, false);
  // The used shares are C: 75, E: 0 and F: 95 percent, so at level 75 both C: and F: are red, and
  // at 76 only F: is. Level 0 takes in the empty E: as well.
  const struct {
    int warningLevel;
    std::vector<bool> red;  // per line: heading, C, E, F, G, Z, TOTAL
  } cases[] = {
      {90, {false, false, false, true, false, false, false}},
      {75, {false, true, false, true, false, false, false}},  // exactly at the level is red
      {76, {false, false, false, true, false, false, false}},
      {96, {false, false, false, false, false, false, false}},
      {0, {false, true, true, true, false, false, false}},  // never the unmeasured, unreachable or TOTAL lines
  };
  for (const auto& c : cases) {
    const auto lines = Lines(FormatTable(survey, Coloured(true, c.warningLevel)));
    // Guards the loop below, which uses one index for both lists.
    ASSERT_EQ(lines.size(), c.red.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool red = lines[i].find(kRed) != std::string::npos;
      EXPECT_EQ(red, c.red[i]) << "level " << c.warningLevel << ": " << lines[i];
      if (red) {
        // The reset follows the percent sign directly, so the red does not run on into the next
        // line.
        EXPECT_TRUE(lines[i].ends_with("%\x1b[0m")) << lines[i];
      }
    }
  }
  // Without colour, the level changes nothing.
  EXPECT_EQ(FormatTable(survey, Coloured(false, 0)), FormatTable(survey, Coloured(false, 90)));
}

TEST(DriveView, EachRowsOwnLevelDecidesItsColour) {
  ScriptedDriveSystem machine = Machine();
  const DriveSurvey survey = SurveyDrives(machine, false);
  TableStyle style = Coloured(true, 0);        // the common level counts no more once rows have their own
  // One level for each row of the survey, in its order. C: stays below 80 and F: below 96, while
  // E: reaches its level of 0 and is the one red line. G: and Z: have no share to compare.
  style.rowWarningLevels = {80, 0, 96, 0, 0};  // C: 75 %, E: 0 %, F: 95 %, G:, Z:
  const auto lines = Lines(FormatTable(survey, style));
  ASSERT_EQ(lines.size(), 7u);
  const std::vector<bool> red{false, false, true, false, false, false, false};
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].find(kRed) != std::string::npos, red[i]) << lines[i];
}

TEST(DriveView, TableKeepsTerminalControlsOutAndAlignsWideTexts) {
  ScriptedDriveSystem machine{
      At({'C', kDriveFixed, kEntryFound, 4 * kMiB, 2 * kMiB, "Données", "ext4"}, "/"),
      At({'D', kDriveFixed, kEntryFound, 4 * kMiB, kMiB, "/mnt/\x1b[2Jx", "ext4"}, "/mnt/\x1b[2Jx"),
  };
  const auto lines = Lines(FormatTable(SurveyDrives(machine, false), TableStyle{}));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[1].starts_with("C:     / (Données)  ")) << lines[1];
  // Just the escape byte is replaced by a question mark; the "[2J" after it is then ordinary text
  // and no longer clears the screen.
  EXPECT_TRUE(lines[2].starts_with("D:     /mnt/?[2Jx  ")) << lines[2];
  // "ext4" stands in the same terminal column on both lines: "é" takes two bytes but one column.
  auto column = [](const std::string& line, std::string_view text = "ext4") {
    const std::string before = line.substr(0, line.find(text));
    // Counts the bytes that are not UTF-8 continuation bytes, which have the form 10xxxxxx. "é" is
    // C3 A9 and so counts once. This equals the terminal columns as long as no wide characters
    // occur.
    return std::count_if(before.begin(), before.end(), [](char ch) { return (ch & 0xC0) != 0x80; });
  };
  EXPECT_EQ(column(lines[1]), column(lines[2]));
  EXPECT_EQ(column(lines[0], "File system"), column(lines[1]));
}

TEST(DriveView, JsonHasEveryDriveAndTheFixedTotals) {
  ScriptedDriveSystem machine = Machine();
  const std::string text = FormatJson(SurveyDrives(machine, false));
  // The output ends with a line feed, as a text file does.
  ASSERT_TRUE(text.ends_with("}\n"));
  const auto json = nlohmann::json::parse(text);
  ASSERT_EQ(json.at("drives").size(), 5u);

  const auto& c = json["drives"][0];
  // Sizes are in bytes here, 100 * 2^30 for C:, not in KB as in the records. Whatever is not known
  // appears as null and its key stays, so a reader can count on the same keys for each drive.
  EXPECT_EQ(c, nlohmann::json::parse(R"({"drive": "C:", "mountPoint": "/", "label": "SYSTEM", "source": null,
      "fileSystem": "ext4", "serial": "0000-ABCD", "kind": 3, "kindName": "Fixed", "unreachable": false,
      "totalBytes": 107374182400, "freeBytes": 26843545600, "freeWithReserveBytes": 26843545600,
      "availableBytes": 26843545600,
      "usedBytes": 80530636800, "usedPercent": 75, "fillBytesPerDay": null, "fullInSeconds": null,
      "inodes": null, "inodesUsed": null, "inodesFree": null, "inodesUsedPercent": null, "readOnly": false})"));
  const auto& e = json["drives"][1];
  EXPECT_EQ(e["kind"], 6);
  EXPECT_EQ(e["kindName"], "RAM Disk");
  EXPECT_EQ(e["usedPercent"], 0);

  const auto& g = json["drives"][3];
  EXPECT_EQ(g["drive"], "G:");
  // G: can be reached but not measured. The flag sets it apart from Z:, whose sizes are null as
  // well.
  EXPECT_FALSE(g["unreachable"]);
  EXPECT_TRUE(g["totalBytes"].is_null());
  EXPECT_TRUE(g["freeBytes"].is_null());
  EXPECT_TRUE(g["usedPercent"].is_null());

  const auto& z = json["drives"][4];
  // Unlike the records, the kind stays positive and a flag of its own says that the drive is
  // unreachable. The serial is null although the scripted drive has one.
  EXPECT_EQ(z, nlohmann::json::parse(R"({"drive": "Z:", "mountPoint": "/mnt/share", "label": "", "source": null,
      "fileSystem": "", "serial": null, "kind": 4, "kindName": "Network", "unreachable": true,
      "totalBytes": null, "freeBytes": null, "freeWithReserveBytes": null, "availableBytes": null, "usedBytes": null, "usedPercent": null,
      "fillBytesPerDay": null, "fullInSeconds": null,
      "inodes": null, "inodesUsed": null, "inodesFree": null, "inodesUsedPercent": null, "readOnly": null})"));
  // A file system without a label of its own is not named by its mount point here.
  EXPECT_EQ(e["label"], "");

  // C: and F: together: 107374182400 + 1048576000 bytes in total.
  EXPECT_EQ(json["fixedTotals"], nlohmann::json::parse(R"({"totalBytes": 108422758400,
      "freeBytes": 26895974400, "freeWithReserveBytes": 26895974400, "availableBytes": 26895974400, "usedBytes": 81526784000, "usedPercent": 75})"));
}

TEST(DriveView, JsonOfNoDrivesAndOfTextsThatAreNotUtf8) {
  ScriptedDriveSystem empty;
  // Without drives the totals are zeros, the percentage too, rather than null or the outcome of a
  // division by zero.
  EXPECT_EQ(nlohmann::json::parse(FormatJson(SurveyDrives(empty, false))),
            nlohmann::json::parse(R"({"drives": [], "fixedTotals": {"totalBytes": 0, "freeBytes": 0,
                "freeWithReserveBytes": 0, "availableBytes": 0, "usedBytes": 0, "usedPercent": 0}})"));

  ScriptedDriveSystem latin1{At({'C', kDriveFixed, kEntryFound, kMiB, kMiB, "caf\xe9", "ext4"}, "/\"q\"\\")};
  const auto json = nlohmann::json::parse(FormatJson(SurveyDrives(latin1, false)));
  // The byte E9 is "é" in Latin-1 but not valid UTF-8, which the parser would reject. It comes out
  // as EF BF BD, the replacement character U+FFFD.
  EXPECT_EQ(json["drives"][0]["label"], "caf\xef\xbf\xbd");
  // Quotes and backslashes survive the way out and back, so they are escaped properly.
  EXPECT_EQ(json["drives"][0]["mountPoint"], "/\"q\"\\");
}

// U+009B (CSI), U+202E (right-to-left override), DEL, ESC and a byte that is not UTF-8.
constexpr std::string_view kHostile =
    "/mnt/c1\xc2\x9b"
    "2J\xe2\x80\xae"
    "rtl\x7f\x1b\xff";

TEST(DriveView, RecordsAndJsonNeverPrintAControlOrBidirectionalMarkRaw) {
  // The literal is written in pieces because a hex escape in C++ takes as many hex digits as
  // follow: "\x9b2" would be read as one number.
  const std::string hostile(kHostile);
  ScriptedDriveSystem machine{At({'C', kDriveFixed, kEntryFound, kMiB, kMiB, hostile, "ext4", 1}, hostile)};
  const DriveSurvey survey = SurveyDrives(machine, false);
  // One question mark for each character, not for each byte: the two bytes of U+009B and the three
  // of U+202E give one each, then DEL, ESC and the stray byte give three in a row.
  EXPECT_EQ(FormatRecords(survey), "C:,3,/mnt/c1?2J?rtl???,ext4,0000-0001,1024,1024,100\n");

  const std::string json = FormatJson(survey);
  for (const std::string_view raw : {"\xc2\x9b", "\xe2\x80\xae", "\x7f", "\x1b"})
    EXPECT_EQ(json.find(raw), std::string::npos) << json;
  EXPECT_NE(json.find("\"/mnt/c1\\u009b2J\\u202ertl\\u007f\\u001b\xef\xbf\xbd\""), std::string::npos) << json;
  EXPECT_EQ(nlohmann::json::parse(json)["drives"][0]["mountPoint"],
            "/mnt/c1\xc2\x9b"
            "2J\xe2\x80\xae"
            "rtl\x7f\x1b\xef\xbf\xbd")
      << "the data a reader parses stays the same";
}

TEST(DriveView, FixedTotalsFollowTheWindowsRule) {
  // Only records whose type code is exactly "3" count: not an unreachable fixed drive ("-3").
  ScriptedDriveSystem machine{
      {'C', kDriveFixed, kEntryFound, 8 * kMiB, 1 * kMiB},
      {'D', kDriveFixed, kBadNetPath, 8 * kMiB, 1 * kMiB},
      {'E', kDriveRemote, kEntryFound, 8 * kMiB, 1 * kMiB},
  };
  // D: is of the fixed type but its server does not answer, and E: is a network drive, so C: alone
  // makes up the totals.
  const DriveSurvey survey = SurveyDrives(machine, false);
  EXPECT_EQ(survey.fixedTotals.totalKB, 8192);
  EXPECT_EQ(survey.fixedTotals.freeKB, 1024);
  EXPECT_EQ(survey.fixedTotals.usedKB, 7168);
  // The used share is what the rounded free share leaves of 100: 100 - 12 = 88.
  EXPECT_EQ(survey.fixedTotals.utilizationPercent, 88);  // 12.5 % free rounds to 12
  EXPECT_TRUE(survey.rows[1].unreachable);
  EXPECT_EQ(survey.rows[1].kind, kDriveFixed);
}

TEST(DriveView, HumanSizesAndChosenColumns) {
  ScriptedDriveSystem machine = Machine();
  TableStyle style;
  style.units = SizeUnits::kBinary;
  // Sizes are rounded up and show one decimal below ten. The free total is 25 650 MB, or 25.05G,
  // and prints as 26G; F: stays at 1000M because it is less than 1024M.
  EXPECT_EQ(FormatTable(SurveyDrives(machine, false), style),
            "Drive  Mounted on / label  File system  Kind      Total  Free  Used\n"
            "C:     / (SYSTEM)          ext4         Fixed      100G   25G  75%\n"
            "E:     /tmp                tmpfs        RAM Disk   2.0G  2.0G  0%\n"
            "F:     /srv/data           xfs          Fixed     1000M   50M  95%\n"
            "G:     /mnt/gone           ext4         Fixed         -     -  not measurable\n"
            "Z:     /mnt/share                       Network       -     -  unreachable\n"
            "TOTAL  fixed drives                                101G   26G  75%\n");

  style.units = SizeUnits::kDecimal;
  style.columns = {"drive", "size", "used", "avail", "pcent", "target"};
  // The columns appear in the order asked for, under shorter headings and without the TOTAL line.
  // The units are powers of 1000: 107.4 becomes 108G for C:, and the 996.1 used on F: become 997M.
  // A size of zero has no unit.
  EXPECT_EQ(FormatTable(SurveyDrives(machine, false), style),
            "Drive  Total  Used  Free  Use%  Mounted on\n"
            "C:      108G   81G   27G   75%  /\n"
            "E:      2.2G     0  2.2G    0%  /tmp\n"
            "F:      1.1G  997M   53M   95%  /srv/data\n"
            "G:         -     -     -     -  /mnt/gone\n"
            "Z:         -     -     -     -  /mnt/share\n");

  // --output chooses the JSON keys too.
  const auto json = nlohmann::json::parse(FormatJson(SurveyDrives(machine, false), {"drive", "size"}));
  EXPECT_EQ(json["drives"][0], nlohmann::json::parse(R"({"drive": "C:", "totalBytes": 107374182400})"));
}

TEST(DriveView, NarrowTerminalShortensThePlaceInTheMiddle) {
  ScriptedDriveSystem machine{
      At({'C', kDriveFixed, kEntryFound, 4 * kGiB, kGiB, "/", "ext4"}, "/"),
      At({'D', kDriveRamDisk, kEntryFound, kGiB, kGiB, "", "tmpfs"}, "/srv/very/long/folder/of/the/mounts/data"),
  };
  const DriveSurvey survey = SurveyDrives(machine, false);
  TableStyle style;
  style.units = SizeUnits::kBinary;
  const std::string wide = FormatTable(survey, style);
  // Without a width the line is longer than 60, so the limit set next has something to do.
  EXPECT_GT(Lines(wide)[2].size(), 60u);
  style.width = 60;
  const auto lines = Lines(FormatTable(survey, style));
  ASSERT_EQ(lines.size(), 4u);
  // Bytes serve as columns here because the whole table is ASCII, the three dots included.
  for (const auto& line : lines) EXPECT_LE(line.size(), 60u) << line;
  EXPECT_TRUE(lines[2].starts_with("D:     /srv...data  tmpfs")) << lines[2];
  // Wide enough: nothing changes.
  style.width = 200;
  EXPECT_EQ(FormatTable(survey, style), wide);

  // The dots take three of the seven columns and the other four are shared out, two in front and
  // two behind.
  EXPECT_EQ(ShortenedInTheMiddle("abcdefghij", 7), "ab...ij");
  // Three are left after the dots and the odd one goes to the front. Counting is by character: in
  // bytes the nine letters would be 18 long.
  EXPECT_EQ(ShortenedInTheMiddle("ééééééééé", 6), "éé...é");
  EXPECT_EQ(ShortenedInTheMiddle("abc", 3), "abc");
}

TEST(DriveView, ANarrowTerminalLosesKindThenFileSystemNeverWraps) {
  ScriptedDriveSystem machine{
      At({'C', kDriveFixed, kEntryFound, 250 * kGiB, 75 * kGiB, "", "ext4"}, "/"),
      At({'D', kDriveRamDisk, kEntryFound, 8 * kGiB, 8 * kGiB, "", "tmpfs"}, "/srv/データ/共有フォルダ/とても長い名前"),
      At({'Z', kDriveRemote, kDeviceGone, 0, 0, "", "nfs4"}, "/mnt/share"),
  };
  // The name of D: is largely made of Japanese characters, which take two cells each, so neither
  // bytes nor characters tell how wide a line is; CellWidth() does.
  const DriveSurvey survey = SurveyDrives(machine, false);
  const struct {
    std::size_t width;
    bool kind;
    bool fileSystem;
  } cases[] = {{200, true, true}, {80, true, true}, {72, false, true}, {60, false, false}, {40, false, false}};
  for (const auto& c : cases) {
    TableStyle style;
    style.width = c.width;
    const auto lines = Lines(FormatTable(survey, style));
    ASSERT_EQ(lines.size(), 5u) << c.width;
    EXPECT_EQ(lines[0].find("Kind") != std::string::npos, c.kind) << c.width << "\n" << lines[0];
    EXPECT_EQ(lines[0].find("File system") != std::string::npos, c.fileSystem) << c.width << "\n" << lines[0];
    // Every line fits in the cells of the terminal where it can; the columns line up in cells.
    auto freeEnd = [](const std::string& line) { return CellWidth(line.substr(0, line.rfind("MB") + 2)); };
    for (const auto& line : lines) {
      // At 40 the remaining columns may need more room than there is, so only the alignment is
      // checked.
      if (c.width >= 60) {
        EXPECT_LE(CellWidth(line), c.width) << line;
      }
      // Z: shows dashes in place of sizes, so it has no "MB" to measure by.
      if (line.starts_with("D:") || line.starts_with("C:")) {
        EXPECT_EQ(freeEnd(line), freeEnd(lines[1])) << line;
      }
    }
  }
}

TEST(DriveView, DfBlocksPortableInodesAndTotal) {
  ScriptedDriveSystem machine{
      At({'C', kDriveFixed, kEntryFound, 1500 * 1024, 1492 * 1024, "", "ext4"}, "/"),
      At({'E', kDriveRamDisk, kEntryFound, 3 * kMiB, 3 * kMiB - 5000, "", "tmpfs"}, "/tmp"),
  };
  DriveSurvey survey = SurveyDrives(machine, false);
  // Set by hand on the finished survey. E: gets neither a source nor inodes, which shows how the
  // gaps print: blank for the source, a dash for the inodes.
  survey.rows[0].source = "/dev/vda";
  survey.rows[0].inodes = DriveInodes{1000, 999};
  TableStyle style;
  style.units = SizeUnits::kBlocks;
  style.blockSize = 1024;
  style.columns = {"source", "size", "used", "avail", "pcent", "target"};
  style.posixHeadings = true;
  style.totalLine = true;
  // Each number is rounded up to whole blocks by itself. E: has 5000 bytes in use, 4.9 blocks,
  // shown as 5, and 3067.1 free, shown as 3068, so the two add up to one more than its 3072. The
  // shares are 0.53% for C:, shown as 1%, and 0.16% for E:, shown as 0%.
  EXPECT_EQ(FormatTable(survey, style),
            "Filesystem  1024-blocks  Used  Available  Capacity  Mounted on\n"
            "/dev/vda           1500     8       1492        1%  /\n"
            "                   3072     5       3068        0%  /tmp\n"
            "total              4572    13       4560        0%  -\n");
  style.blockSize = 1 << 20;  // whole blocks, rounded up, as df counts them
  style.posixHeadings = false;
  style.totalLine = false;
  style.columns = {"size", "used", "avail"};
  // C: has 1500 KB in total, 1.46 blocks, which makes 2; its 8 KB in use still fill a whole block.
  EXPECT_EQ(FormatTable(survey, style), "1M-blocks  Used  Free\n        2     1     2\n        3     1     3\n");
  style.columns = {"itotal", "iused", "iavail", "ipcent"};
  // One of 1000 inodes in use is 0.1%, yet it shows as 1% and not as 0%.
  EXPECT_EQ(FormatTable(survey, style),
            "Inodes  IUsed  IFree  IUse%\n  1000      1    999     1%\n     -      -      -      -\n");
  // Multiples of 1024 get the short letter and multiples of 1000 a name ending in B. 4097 is
  // neither, so the plain number stands.
  EXPECT_EQ(BlockSizeName(1024), "1K");
  EXPECT_EQ(BlockSizeName(3072), "3K");
  EXPECT_EQ(BlockSizeName(1000000), "1MB");
  EXPECT_EQ(BlockSizeName(2000), "2kB");
  EXPECT_EQ(BlockSizeName(4097), "4097");
}

TEST(DriveView, KindNames) {
  const struct {
    int kind;
    std::string_view name;
  } cases[] = {{0, "Unknown"}, {1, "No root"}, {2, "Removable"}, {3, "Fixed"},
               {4, "Network"}, {5, "CD-ROM"},  {6, "RAM Disk"},  {7, "Unknown"}};
  // These are the type codes seen in the records and in the JSON "kind". A code outside the known
  // range, such as 7, gets the same name as 0.
  for (const auto& c : cases) EXPECT_EQ(KindName(c.kind), c.name) << c.kind;
}

}  // namespace
}  // namespace quarvelin
