// quarvelin-drives on inputs that are not what they should be: no working probe helper beside it
// (status 4), a saved table that is no regular file or far too large (status 2). Each time one
// line on standard error names the reason, nothing is printed on standard output, nothing waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "../drives/real_mounts.h"
#include "child_program.h"

namespace quarvelin {
namespace {

using testing::ChildEnvironment;
using testing::ChildRun;
using testing::RunChild;

TEST(DrivesProgramHelper, NoHelperThatCanStartIsOneLineAndStatusFour) {
  testing::TempFolder folder;
  const std::filesystem::path program = folder.Path() / "quarvelin-drives";
  std::filesystem::copy_file(QUARVELIN_DRIVES_PROGRAM, program);
  const std::string helper = (folder.Path() / "quarvelin-probe").string();
  const struct {
    const char* beside;  // what lies beside the program as its helper; nullptr for nothing
    std::string message;
  } cases[] = {
      {nullptr, "cannot start the probe helper " + helper + ": No such file or directory"},
      {QUARVELIN_PROBE_DIES, "the probe helper " + helper + " ends before it answers"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(helper);
    if (c.beside) std::filesystem::copy_file(c.beside, helper);
    const ChildRun run = RunChild({program.string(), "--records"}, ChildEnvironment(), std::chrono::seconds(60));
    EXPECT_EQ(run.exitStatus, 4) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quarvelin-drives: " + c.message + "\n");
  }
}

// A helper that breaks the protocol is a broken installation, not a dead mount: status 4, and
// UNKNOWN for a monitoring check, never every drive unreachable.
TEST(DrivesProgramHelper, AHelperThatBreaksTheProtocolIsStatusFourAndUnknownForACheck) {
  testing::TempFolder folder;
  const std::filesystem::path program = folder.Path() / "quarvelin-drives";
  std::filesystem::copy_file(QUARVELIN_DRIVES_PROGRAM, program);
  const std::string helper = (folder.Path() / "quarvelin-probe").string();
  std::filesystem::copy_file(QUARVELIN_PROBE_BROKEN, helper);
  const struct {
    const char* mode;
    std::string message;
  } cases[] = {
      {"garbage", "the probe helper " + helper + " sends messages that are not its answers"},
      {"short", "the probe helper " + helper + " sends messages that are not its answers"},
      {"long", "the probe helper " + helper + " sends messages that are not its answers"},
      {"silent", "the probe helper " + helper + " does not answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::ofstream(helper + ".mode", std::ios::trunc) << c.mode;
    const ChildRun run = RunChild({program.string(), "--records"}, ChildEnvironment(), std::chrono::seconds(60));
    EXPECT_EQ(run.exitStatus, 4) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quarvelin-drives: " + c.message + "\n");
    const ChildRun check = RunChild({program.string(), "--check"}, ChildEnvironment(), std::chrono::seconds(60));
    EXPECT_EQ(check.exitStatus, 3) << check.out;
    EXPECT_EQ(check.out.rfind("DRIVES UNKNOWN - " + c.message, 0), 0u) << check.out;
  }
}

TEST(DrivesProgramHelper, ASavedTableMustBeARegularFileOfAMountTablesSize) {
  testing::TempFolder folder;
  const std::string fifo = (folder.Path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = (folder.Path() / "huge.mountinfo").string();
  {
    const int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, off_t{65} * 1024 * 1024), 0);  // sparse: takes no room
    close(fd);
  }
  const struct {
    std::string table;
    std::string reason;
  } cases[] = {
      {fifo, "not a regular file"},  // no writer: an open that waits would never end
      {"/dev/zero", "not a regular file"},
      {"/dev/urandom", "not a regular file"},
      {folder.Path().string(), "Is a directory"},
      {huge, "larger than 64 MB, not a mount table"},
  };
  for (const auto& c : cases) {
    const ChildRun run = RunChild({QUARVELIN_DRIVES_PROGRAM, "--records", "--tab-file", c.table}, ChildEnvironment(),
                                  std::chrono::seconds(60));
    ASSERT_FALSE(run.killed) << c.table;
    EXPECT_EQ(run.exitStatus, 2) << c.table;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quarvelin-drives: cannot read the mount table '" + c.table + "': " + c.reason + "\n");
  }
}

// The live table's line of "/": a saved table that holds it has a drive this machine can measure.
std::string RootLine() {
  std::ifstream live("/proc/self/mountinfo");
  for (std::string line; std::getline(live, line);)
    if (line.find(" / / ") != std::string::npos) return line + "\n";
  return {};
}

TEST(DrivesProgramHelper, LinesThatAreNoMountLinesAreCountedInOneMessage) {
  testing::TempFolder folder;
  const std::string table = (folder.Path() / "odd.mountinfo").string();
  {
    std::ofstream out(table, std::ios::binary);
    out << RootLine() << "20 1 0:50 / /mnt/n" << '\0' << "ul rw - tmpfs tmpfs rw\n"
        << "21 1 0:51 / /mnt/" << std::string(1024 * 1024, 'L') << " rw - tmpfs tmpfs rw\n"
        << "broken\n"
        << "22 1 0:52 / /mnt/fine rw - tmpfs tmpfs rw\n";
  }
  const ChildRun run = RunChild({QUARVELIN_DRIVES_PROGRAM, "--records", "--tab-file", table}, ChildEnvironment(),
                                std::chrono::seconds(60));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "quarvelin-drives: 3 lines of the mount table '" + table +
                         "' skipped: not mount lines (broken, with a NUL byte, or longer than 64 KB)\n");
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
}

// A table near the size limit takes a while to read: the wait for the drives' answers starts after it.
TEST(DrivesProgramHelper, ATableNearItsSizeLimitLeavesTheDrivesTheirWait) {
  testing::TempFolder folder;
  const std::string table = (folder.Path() / "large.mountinfo").string();
  const std::string root = RootLine();
  ASSERT_NE(root, "");
  {
    std::ofstream out(table);
    out << root;
    // Lines of mounts this machine does not have, up to just under 64 MB.
    std::size_t size = root.size();
    for (int n = 1; size < 63 * 1024 * 1024; ++n) {
      const std::string line = std::to_string(n + 100000) + " 1 0:" + std::to_string(n % 200000 + 100) +
                               " / /nowhere/some/rather/long/folder/" + std::to_string(n) +
                               " rw,nosuid,nodev,relatime shared:1 - tmpfs tmpfs rw,size=1024k\n";
      out << line;
      size += line.size();
    }
  }
  const ChildRun run =
      RunChild({QUARVELIN_DRIVES_PROGRAM, "--check", "-w", "100", "-c", "100", "--tab-file", table, "/"},
               ChildEnvironment(), std::chrono::seconds(240));
  ASSERT_FALSE(run.killed);
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.starts_with("DRIVES OK - 1 drive, fullest C: / ")) << run.out.substr(0, 200);
  EXPECT_EQ(run.err, "");
}

// Mounts beyond Z: get no letter: they are listed after Z: with "-" (null in JSON) and checked;
// the records, letters only, say how many they leave out.
TEST(DrivesProgramHelper, MountsAfterZAreListedAndCheckedAndNeverLeftOutWithoutAWord) {
  testing::TempFolder folder;
  const std::string table = (folder.Path() / "thirty.mountinfo").string();
  const std::string root = RootLine();
  ASSERT_NE(root, "");
  {
    std::ofstream out(table);
    out << root;
    for (int n = 0; n < 30; ++n)
      out << std::to_string(500 + n) << " 1 0:" << std::to_string(500 + n) << " / /nowhere/m" << n
          << " rw,relatime shared:1 - tmpfs tmpfs rw\n";
  }
  ChildRun run = RunChild({QUARVELIN_DRIVES_PROGRAM, "--output=drive,target", "--tab-file", table}, ChildEnvironment());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Z:     /nowhere/m22\n-      /nowhere/m23\n"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("-      /nowhere/m29\n")) << run.out;
  run =
      RunChild({QUARVELIN_DRIVES_PROGRAM, "--json", "--output=drive,target", "--tab-file", table}, ChildEnvironment());
  EXPECT_NE(run.out.find("\"drive\": null,\n      \"mountPoint\": \"/nowhere/m29\""), std::string::npos) << run.out;
  run = RunChild({QUARVELIN_DRIVES_PROGRAM, "--records", "--tab-file", table}, ChildEnvironment());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out.find("/nowhere/m23"), std::string::npos);
  EXPECT_EQ(run.err, "quarvelin-drives: 7 mounts after Z: got no drive letter and are not listed\n");
  run = RunChild({QUARVELIN_DRIVES_PROGRAM, "--check", "--tab-file", table}, ChildEnvironment());
  EXPECT_EQ(run.out.find("not checked"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("31 drives"), std::string::npos) << run.out;
}

// A saved table of more drives after Z: than are listed (10 000): the rest is said, and a check
// that cannot see them is not OK.
TEST(DrivesProgramHelper, DrivesAfterZBeyondTheCapAreSaidAndWarnedOf) {
  testing::TempFolder folder;
  const std::string table = (folder.Path() / "many.mountinfo").string();
  const std::string root = RootLine();
  ASSERT_NE(root, "");
  {
    std::ofstream out(table);
    out << root;
    for (int n = 0; n < 10030; ++n)
      out << std::to_string(500 + n) << " 1 0:" << std::to_string(500 + n) << " / /nowhere/m" << n
          << " rw,relatime shared:1 - tmpfs tmpfs rw\n";
  }
  ChildRun run = RunChild({QUARVELIN_DRIVES_PROGRAM, "--output=target", "--tab-file", table}, ChildEnvironment(),
                          std::chrono::seconds(120));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "quarvelin-drives: 7 mounts after Z: beyond the first 10000 are not listed\n");
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 24 + 10000);
  EXPECT_TRUE(run.out.ends_with("/nowhere/m10022\n")) << run.out.substr(run.out.size() - 100);
  run = RunChild({QUARVELIN_DRIVES_PROGRAM, "--check", "--tab-file", table}, ChildEnvironment(),
                 std::chrono::seconds(120));
  EXPECT_TRUE(run.out.starts_with("DRIVES WARNING - 7 mounts after Z: not checked, ")) << run.out.substr(0, 200);
}

}  // namespace
}  // namespace quarvelin
