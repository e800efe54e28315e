// What fills a drive, as the terminal view prints it, from a scripted scan.
#include "cli/usage_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scripted_usage_scan.h"

namespace quarvelin {
namespace {

using testing::Entry;

// /home: user (90 %: docs 60 %, a large file 25 %, small files 0.5 %), tiny (0.5 %), another drive.
testing::ScriptedUsageScan HomeScan() {
  // Listings are keyed by folder number, the fifth argument of Entry: user is 1, so its contents
  // stand in listings[1], docs leads to 4 and deeper to 5. A listing holds the folder's own entry
  // first and its children second.
  testing::ScriptedUsageScan scan;
  scan.progress.state = ScanProgress::State::kComplete;
  scan.progress.totals = {100000, 100000, 1203442};
  scan.progress.elapsedMilliseconds = 4200;
  scan.progress.unreadableFolders = 17;
  scan.listings[0] = {Entry(UsageEntryKind::kFolder, "/home", 100000, 1203442, 0, kHasEntries),
                      {Entry(UsageEntryKind::kFolder, "user", 90000, 1203000, 1, kHasEntries | kUnreadable),
                       Entry(UsageEntryKind::kFolder, "tiny", 500, 442, 2, kHasEntries),
                       Entry(UsageEntryKind::kOtherDrive, "nas", 0, 0, 3)}};
  // The folder's own entry is left empty here, so the figures expected for user can come only from
  // its line in the listing of /home.
  scan.listings[1] = {
      {},
      {Entry(UsageEntryKind::kFolder, "docs", 60000, 1000000, 4, kHasEntries),
       Entry(UsageEntryKind::kFile, "disk\xff.img", 25000, 1), Entry(UsageEntryKind::kSmallerFiles, "", 500, 2999)}};
  // Two more levels below docs, each as large as docs itself, so that nothing but the depth limit
  // can cut them off.
  scan.listings[4] = {{}, {Entry(UsageEntryKind::kFolder, "deeper", 60000, 1000000, 5, kHasEntries)}};
  scan.listings[5] = {{}, {Entry(UsageEntryKind::kFile, "deepest", 60000, 1)}};
  return scan;
}

TEST(UsageReport, TreeKeepsWhatHoldsOnePerCentToTheDepthAsked) {
  testing::ScriptedUsageScan scan = HomeScan();
  // The root is depth 0, user is 1 and docs is 2. One per cent of the 100000 bytes scanned is
  // 1000, which the 500 bytes of tiny do not reach.
  const UsageNode root = PrunedUsageTree(scan, "/home", 2, [] { return true; });
  EXPECT_EQ(root.entry.totals.bytes, 100000U);
  ASSERT_EQ(root.children.size(), 1U);  // tiny (0.5 %) and the other drive left out
  const UsageNode& user = root.children[0];
  EXPECT_EQ(user.path, "/home/user");
  ASSERT_EQ(user.children.size(), 2U);  // the small files (0.5 %) left out
  EXPECT_EQ(user.children[0].path, "/home/user/docs");
  EXPECT_TRUE(user.children[0].children.empty());  // depth 2 ends here
  // The tree keeps the name's raw bytes; escaping is left to the functions that format it.
  EXPECT_EQ(user.children[1].entry.name, "disk\xff.img");
  EXPECT_TRUE(scan.watched.empty());  // every listing let go again
}

TEST(UsageReport, TableAndJsonShowTheSameTree) {
  testing::ScriptedUsageScan scan = HomeScan();
  // Shares in the table are of the drive's 200000 bytes, not of the scanned 100000: /home shows
  // 50%, and the image's 25000 bytes are 12.5 %, shown as 13%. The pruning is not given the
  // drive's size, so its one per cent is a different measure.
  UsageReport report{{"D:", "/home", 200000}, scan.progress, PrunedUsageTree(scan, "/home", 3, [] { return true; })};
  const std::string table = FormatUsageTable(report, {});
  // Sizes are divided by 1024, so 100000 bytes read 97.7 KB. Each level indents the name by two
  // spaces, and the last line is the closing line made from the scan's progress.
  EXPECT_EQ(table,
            "   Size  Share      Files  Folder\n"
            "97.7 KB    50%  1 203 442  /home\n"
            "87.9 KB    45%  1 203 000    user\n"
            "58.6 KB    30%  1 000 000      docs\n"
            "58.6 KB    30%  1 000 000        deeper\n"
            "24.4 KB    13%          1      disk\\xff.img\n"
            "1 203 442 files in 4.2 s; 17 folders could not be read\n")
      << table;
  const nlohmann::json json = nlohmann::json::parse(FormatUsageJson(report));
  EXPECT_EQ(json["drive"], "D:");
  EXPECT_EQ(json["mountPoint"], "/home");
  EXPECT_EQ(json["complete"], true);
  EXPECT_EQ(json["unreadableFolders"], 17);
  // The nas entry in the listing does not raise this count, and HomeScan sets no number of other
  // drives in the progress.
  EXPECT_EQ(json["leftOutMounts"], 0);
  EXPECT_EQ(json["root"]["bytes"], 100000);
  EXPECT_EQ(json["root"]["children"][0]["name"], "user");
  // The parsed path holds a backslash, an x and two f's: JSON text must be UTF-8, so the raw byte
  // cannot be written as it is.
  EXPECT_EQ(json["root"]["children"][0]["children"][1]["path"], "/home/user/disk\\xff.img");
  // This is deeper, at depth 3, where the tree ends although the scan has a listing with deepest
  // in it.
  EXPECT_EQ(json["root"]["children"][0]["children"][0]["children"][0]["children"].size(), 0U);
}

TEST(UsageReport, ClosingLinesSayHowTheScanEnded) {
  ScanProgress progress;
  // 40,000,000,000 bytes divided by 1024 three times are 37.25, written as 37.3 GB. Only the line
  // of a running scan shows the size.
  progress.totals = {40'000'000'000ULL, 0, 412301};
  progress.elapsedMilliseconds = 3100;
  struct Case {
    ScanProgress::State state;
    std::uint32_t unreadable, otherDrives;
    std::string line;
  };
  // The counts 1 and 3 cover both the singular and the plural wording, and a count of 0 must leave
  // its clause out altogether.
  const Case cases[] = {
      {ScanProgress::State::kRunning, 0, 0, "412 301 files, 37.3 GB, 3.1 s"},
      {ScanProgress::State::kComplete, 1, 3,
       "412 301 files in 3.1 s; 1 folder could not be read; 3 other drives mounted inside were not counted"},
      {ScanProgress::State::kStopped, 0, 1,
       "Stopped after 412 301 files in 3.1 s; 1 other drive mounted inside was not counted"},
      {ScanProgress::State::kStalled, 0, 0,
       "The drive stopped answering at /home/x; the sizes shown are what was read before"},
      {ScanProgress::State::kRootFailed, 0, 0, "Cannot read /home: Permission denied"},
  };
  for (const Case& c : cases) {
    progress.state = c.state;
    progress.unreadableFolders = c.unreadable;
    progress.otherDrives = c.otherDrives;
    // The stalled path and the root error are set for every case, so a line that mentioned them in
    // the wrong state would fail its comparison.
    progress.stalledPath = "/home/x";
    progress.rootError = EACCES;
    EXPECT_EQ(UsageClosingLine(progress, "/home"), c.line);
  }
}

TEST(UsageReport, NamesAreShownEscapedWhereNotText) {
  // A backslash in a name is doubled so that the shown form stays unambiguous: a name that really
  // contains the four characters \xff looks different from one with the byte 0xFF. In a malformed
  // sequence every byte is escaped on its own.
  const std::pair<std::string, std::string> cases[] = {
      {"plain name", "plain name"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"bad\xff", "bad\\xff"},
      {"line\nend", "line\\x0aend"},
      {"back\\slash", "back\\\\slash"},
      {"cut\xe2\x82", "cut\\xe2\\x82"},
      {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(EscapedName(name), shown);
}

TEST(UsageReport, ControlsAndBidirectionalMarksNeverReachTheTerminalRaw) {
  // U+009B (CSI) and U+202E (right-to-left override) are valid UTF-8, so escaping bytes lets them pass.
  const std::string hostile =
      "c1\xc2\x9b"
      "2J\xe2\x80\xae"
      "rtl";
  testing::ScriptedUsageScan scan;
  // A stalled scan puts its path in the closing line, which gives the hostile text a second way
  // into the table besides the name column.
  scan.progress.state = ScanProgress::State::kStalled;
  scan.progress.stalledPath = "/srv/" + hostile;
  scan.listings[0] = {Entry(UsageEntryKind::kFolder, "/srv", 1000, 2, 0, kHasEntries),
                      {Entry(UsageEntryKind::kFile, hostile, 1000, 1)}};
  const UsageReport report{{"D:", "/srv", 2000}, scan.progress, PrunedUsageTree(scan, "/srv", 1, [] { return true; })};
  const std::string table = FormatUsageTable(report, {});
  const std::string json = FormatUsageJson(report);
  for (const std::string_view raw : {"\xc2\x9b", "\xe2\x80\xae"}) {
    EXPECT_EQ(table.find(raw), std::string::npos) << table;
    EXPECT_EQ(json.find(raw), std::string::npos) << json;
  }
  // The table loses the character for a question mark, while the JSON below keeps it as an escape
  // that a parser turns back into the same name.
  EXPECT_NE(table.find("  c1?2J?rtl\n"), std::string::npos) << table;
  EXPECT_NE(table.find("stopped answering at /srv/c1?2J?rtl;"), std::string::npos) << table;
  EXPECT_NE(json.find(R"("c1\u009b2J\u202ertl")"), std::string::npos) << json;
  EXPECT_EQ(nlohmann::json::parse(json)["root"]["children"][0]["name"], hostile) << "a reader parses the same name";
}

TEST(UsageReport, SizesAsTheWindowWritesThem) {
  // Below 1024 the size is written in whole bytes, so 1000 is not yet a KB; 41,000,000,000 bytes
  // come to 38.18 GB and read 38.2.
  EXPECT_EQ(UsageSizeText(1), "1 byte");
  EXPECT_EQ(UsageSizeText(1000), "1 000 bytes");
  EXPECT_EQ(UsageSizeText(4096), "4.0 KB");
  EXPECT_EQ(UsageSizeText(41'000'000'000ULL), "38.2 GB");
}

}  // namespace
}  // namespace quarvelin
