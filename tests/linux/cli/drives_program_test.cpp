// quarvelin-drives run as a child process: its options, its three forms on saved mount tables and
// on this machine, colour only on a terminal, and a dead mount that cannot hold it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../drives/real_mounts.h"
#include "child_program.h"
#include "drives/collect_drive_records.h"
#include "drives/drive_record.h"
#include "drives_run.h"
#include "linux/linux_drive_system.h"

namespace quarvelin {
namespace {

using testing::ChildEnvironment;
using testing::ChildRun;
using testing::RunChild;
using testing::RunChildOnTerminal;

using testing::Drives;
using testing::kProgram;
using testing::kRed;
using testing::Lines;

std::vector<std::filesystem::path> SavedTables() {
  std::vector<std::filesystem::path> tables;
  for (const auto& entry : std::filesystem::directory_iterator(QUARVELIN_MOUNT_TABLES))
    if (entry.path().extension() == ".mountinfo") tables.push_back(entry.path());
  std::sort(tables.begin(), tables.end());
  return tables;
}

// The first five fields (drive, type code, label, file system, serial): the sizes of a mount that
// is also on this machine may change between two surveys.
std::string NamesOf(std::string_view record) {
  const DriveRecordFields fields = SplitDriveRecord(record);
  return std::string(fields.drive) + "," + std::string(fields.typeCode) + "," + std::string(fields.label) + "," +
         std::string(fields.fileSystem) + "," + std::string(fields.serial);
}

TEST(DrivesProgram, HelpAndVersionNeedNothingElse) {
  ChildRun run = Drives({"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: quarvelin-drives")) << run.out;
  EXPECT_EQ(run.err, "");

  run = Drives({"--version"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "quarvelin-drives (Quarvelin XP) 2.32\nBuild on 2005.08.21.\n");
  EXPECT_EQ(run.err, "");

  // Help is printed even when the mount table named could not be read.
  run = Drives({"--tab-file", "/nonexistent/mountinfo", "--help"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: quarvelin-drives"));
}

TEST(DrivesProgram, BadCommandLineIsOneLineAndStatusOne) {
  const struct {
    std::vector<std::string> arguments;
    std::string named;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--warning", "200"}, "not '200'"},
      {{"--records", "--json"}, "--records and --json cannot be combined"},
      {{"--tab-file"}, "--tab-file needs a file name"},
      {{"--output=size,nope"}, "option --output has no field 'nope'"},
  };
  for (const auto& c : cases) {
    const ChildRun run = Drives(c.arguments);
    EXPECT_EQ(run.exitStatus, 1) << c.named;
    EXPECT_EQ(run.out, "") << c.named;
    EXPECT_TRUE(run.err.starts_with("quarvelin-drives: ")) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n"));
  }
}

TEST(DrivesProgram, UnreadableTableIsOneLineAndStatusTwo) {
  testing::TempFolder folder;
  const std::string locked = (folder.Path() / "locked.mountinfo").string();
  {
    std::FILE* file = std::fopen(locked.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  chmod(locked.c_str(), 0);
  const struct {
    std::string table;
    std::string reason;
  } cases[] = {
      {"/nonexistent/mountinfo", "No such file or directory"},
      {folder.Path().string(), "Is a directory"},
      {locked, "Permission denied"},
  };
  for (const auto& c : cases) {
    if (c.table == locked && geteuid() == 0) continue;  // root reads it all the same
    for (const char* form : {"--records", "--json", "--all"}) {
      const ChildRun run = Drives({form, "--tab-file", c.table});
      EXPECT_EQ(run.exitStatus, 2) << c.table << " " << form;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "quarvelin-drives: cannot read the mount table '" + c.table + "': " + c.reason + "\n");
    }
  }
  // An empty table is a table without drives, not a fault.
  const std::string empty = (folder.Path() / "empty.mountinfo").string();
  {
    std::FILE* file = std::fopen(empty.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  const ChildRun run = Drives({"--records", "--tab-file", empty});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

// Every saved table gives the records that the window's own survey gives in this process, and the
// table and JSON forms show the same drives in the same order.
TEST(DrivesProgram, SavedTablesGiveTheWindowsSurveyInAllThreeForms) {
  const auto tables = SavedTables();
  ASSERT_GE(tables.size(), 5u);
  for (const auto& table : tables) {
    SCOPED_TRACE(table.filename().string());
    // The window's survey with the one wait quarvelin-drives gives it.
    ProbeLimits oneSurvey;
    oneSurvey.firstPassWait = std::chrono::milliseconds(3000);
    oneSurvey.unreachableAfter = std::chrono::milliseconds(0);
    LinuxDriveSystem window(table.string(), QUARVELIN_PROBE_HELPER, oneSurvey);
    window.AskEveryDriveAhead(true);
    window.SurveyAnotherMachinesTable(true);
    std::vector<std::string> expected;
    CollectDriveRecords(window, expected, true, true);

    const ChildRun records = Drives({"--records", "--all", "--tab-file", table.string()});
    ASSERT_EQ(records.exitStatus, 0) << records.err;
    const auto lines = Lines(records.out);
    ASSERT_EQ(lines.size(), expected.size()) << records.out;
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(NamesOf(lines[i]), NamesOf(expected[i]));

    const ChildRun json = Drives({"--json", "--all", "--tab-file", table.string()});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document.at("drives").size(), expected.size());

    const ChildRun people = Drives({"--all", "--tab-file", table.string()});
    ASSERT_EQ(people.exitStatus, 0) << people.err;
    const auto rows = Lines(people.out);
    ASSERT_EQ(rows.size(), expected.size() + 2) << people.out;  // heading and TOTAL
    EXPECT_TRUE(rows.front().starts_with("Drive  Mounted on / label"));
    EXPECT_TRUE(rows.back().starts_with("TOTAL  fixed drives"));
    EXPECT_EQ(people.out.find('\x1b'), std::string::npos);  // not a terminal

    for (std::size_t i = 0; i < expected.size(); ++i) {
      const auto& drive = document["drives"][i];
      const char letter = expected[i][0];
      EXPECT_EQ(drive["drive"], expected[i].substr(0, 2));
      EXPECT_EQ(drive["mountPoint"], window.RootFolder(letter));
      EXPECT_NE(drive["kind"], kDriveNoRootDir) << "another machine's kinds come from its table: " << drive;
      EXPECT_TRUE(rows[i + 1].starts_with(expected[i].substr(0, 2) + "  ")) << rows[i + 1];
      // A mount point that is not there on this machine cannot be measured.
      struct stat status {};
      if (stat(window.RootFolder(letter).c_str(), &status) != 0) {
        EXPECT_TRUE(drive["totalBytes"].is_null()) << drive;
        EXPECT_TRUE(drive["usedPercent"].is_null()) << drive;
        EXPECT_NE(rows[i + 1].find("not measurable"), std::string::npos) << rows[i + 1];
      }
    }
  }
}

// The Docker host: the user's disks and share get letters; the container storage and plumbing do not.
TEST(DrivesProgram, SavedDockerHostShowsTheUsersDrivesOnly) {
  const std::string table = std::string(QUARVELIN_MOUNT_TABLES) + "/docker-host.mountinfo";
  const ChildRun run = Drives({"--json", "--tab-file", table});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto document = nlohmann::json::parse(run.out);
  std::vector<std::string> shown;
  for (const auto& drive : document["drives"])
    shown.push_back(drive["drive"].get<std::string>() + " " + drive["mountPoint"].get<std::string>());
  EXPECT_EQ(shown, (std::vector<std::string>{"C: /", "D: /boot", "E: /mnt/backup", "F: /mnt/nas"}));
}

TEST(DrivesProgram, ColourOnlyOnATerminalAndNeverWithNoColor) {
  // "/" is C: on every machine and always has a size, so at level 0 its line is red. An empty
  // NO_COLOR says nothing, as the convention has it.
  const std::vector<std::string> arguments{kProgram, "--warning", "0"};
  for (const char* said : {"TERM=xterm", "NO_COLOR="}) {
    ChildRun run = RunChildOnTerminal(arguments, ChildEnvironment({said}));
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    const auto lines = Lines(run.out);
    ASSERT_GE(lines.size(), 3u) << run.out;
    EXPECT_TRUE(lines[1].starts_with("C:")) << lines[1];
    EXPECT_NE(lines[1].find(kRed), std::string::npos) << said << ": " << lines[1];
    EXPECT_EQ(lines.back().find(kRed), std::string::npos) << lines.back();
  }

  ChildRun run = RunChildOnTerminal(arguments, ChildEnvironment({"NO_COLOR=1", "TERM=xterm"}));
  ASSERT_EQ(run.exitStatus, 0) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;

  run = RunChildOnTerminal(arguments, ChildEnvironment({"TERM=dumb"}));
  ASSERT_EQ(run.exitStatus, 0) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;

  run = RunChild(arguments, ChildEnvironment());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;

  // The other forms are for programs: no colour even on a terminal, and no warning level to ask for it.
  for (const char* form : {"--records", "--json"}) {
    run = RunChildOnTerminal({kProgram, form}, ChildEnvironment());
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    run = RunChild({kProgram, form, "--warning", "0"}, ChildEnvironment());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "quarvelin-drives: option --warning does nothing with " + std::string(form) +
                           " (see quarvelin-drives --help)\n");
  }
}

TEST(DrivesProgram, ThisMachinesDrivesInAllThreeForms) {
  const ChildRun records = Drives({"--records"});
  ASSERT_EQ(records.exitStatus, 0) << records.err;
  const auto lines = Lines(records.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with("C:,")) << lines[0];

  const ChildRun json = Drives({"--json"});
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  const auto document = nlohmann::json::parse(json.out);
  ASSERT_FALSE(document["drives"].empty());
  EXPECT_EQ(document["drives"][0]["mountPoint"], "/");
  EXPECT_FALSE(document["drives"][0]["totalBytes"].is_null());
  EXPECT_TRUE(document["fixedTotals"].contains("usedPercent"));
}

#ifdef QUARVELIN_FUSE_HANG_HELPER
TEST(DrivesProgram, ADeadMountIsUnreachableAndCannotHoldTheProgram) {
  if (!testing::CanMount()) GTEST_SKIP() << "mounting needs root";
  if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse";
  testing::TempFolder folder;
  const std::string target = folder.Folder("hang");
  testing::HelperProcess helper({QUARVELIN_FUSE_HANG_HELPER, target});
  if (!helper.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  testing::ScopedMount hang = testing::ScopedMount::Adopt(target);
  struct Cleanup {
    testing::HelperProcess& helper;
    testing::ScopedMount& mount;
    ~Cleanup() {
      helper.Stop();  // releases every pending request, so the unmount cannot hang
      mount.Unmount();
    }
  } cleanup{helper, hang};

  // The live table's lines of "/" and the dead mount only, so that mounts other tests make at the
  // same time cannot take the letters.
  const std::string table = (folder.Path() / "dead.mountinfo").string();
  testing::WriteLiveTableOf(table, target);
  const ChildRun run =
      RunChild({kProgram, "--json", "--tab-file", table}, ChildEnvironment(), std::chrono::seconds(60));
  ASSERT_FALSE(run.killed) << "quarvelin-drives did not end";
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The probe limit is a few hundred ms; the bound leaves room for a slow, sanitized build.
  EXPECT_LT(run.took, std::chrono::seconds(20));
  std::printf("[ info ] quarvelin-drives with a dead mount ended after %lld ms\n",
              static_cast<long long>(run.took.count()));
  const auto document = nlohmann::json::parse(run.out);
  bool found = false;
  for (const auto& drive : document["drives"]) {
    if (drive["mountPoint"] != target) continue;
    found = true;
    EXPECT_TRUE(drive["unreachable"].get<bool>()) << drive;
    EXPECT_EQ(drive["kindName"], "Network");
    EXPECT_TRUE(drive["totalBytes"].is_null());
  }
  EXPECT_TRUE(found) << run.out;

  const ChildRun people = RunChild({kProgram, "--tab-file", table}, ChildEnvironment(), std::chrono::seconds(60));
  ASSERT_EQ(people.exitStatus, 0);
  bool unreachableLine = false;
  for (const auto& line : Lines(people.out))
    unreachableLine = unreachableLine || (line.find(target) != std::string::npos && line.ends_with("unreachable"));
  EXPECT_TRUE(unreachableLine) << people.out;
}
#endif

}  // namespace
}  // namespace quarvelin
