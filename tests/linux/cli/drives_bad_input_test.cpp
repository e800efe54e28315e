// quarvelin-drives on inputs that are not what they should be: no working probe helper beside it
// (status 4), a saved table that is no regular file or far too large (status 2). Each time one
// line on standard error names the reason, nothing is printed on standard output, nothing waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace quarvelin
