// quarvelin-drives --usage on the tests' own drives, run as a user would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "../cli/drives_run.h"
#include "usage_trees.h"

namespace quarvelin {
namespace {

using testing::Drives;
using testing::TmpfsDrive;
using testing::WriteFile;

// The folders are sized so that three things show at once: sizes on disk rather than file lengths,
// the 1 % bound for being listed, and the cut at the given depth.
TEST(UsageProgram, JsonTreeOfATmpfsDriveMatchesDu) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  std::filesystem::create_directories(drive.Path("videos/2025"));
  std::filesystem::create_directories(drive.Path("notes"));
  WriteFile(drive.Path("videos/2025/film"), 3000000);
  WriteFile(drive.Path("videos/clip"), 1000000);
  for (int i = 0; i < 50; ++i) WriteFile(drive.Path("notes/" + std::to_string(i)), 100);
  // The path given is a folder inside the mount, yet the checks expect the whole drive, from its
  // mount point down.
  const testing::ChildRun run = Drives({"--usage", "--json", "--depth", "1", drive.Path("notes")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["mountPoint"], drive.Path());
  EXPECT_EQ(json["complete"], true);
  EXPECT_EQ(json["root"]["bytes"], testing::DuBytes(drive.Path()));
  // 50 notes, film and clip make 52, although --depth 1 lists no files below videos: the depth
  // cuts the listing, not the count.
  EXPECT_EQ(json["root"]["files"], 52);
  // By length, notes would be 5000 of 4005000 bytes, about 0.12 %, and fall below the bound; on
  // disk it is 204800 of about 4.2 million, near 5 %.
  ASSERT_EQ(json["root"]["children"].size(), 2U);  // notes: 50 pages of 4 KiB, over 1 %
  // An order by name would put notes first; videos leads with about 4 MB against 0.2 MB.
  EXPECT_EQ(json["root"]["children"][0]["path"], drive.Path("videos"));
  EXPECT_EQ(json["root"]["children"][0]["children"].size(), 0U);  // --depth 1
  EXPECT_EQ(json["root"]["children"][1]["name"], "notes");
}

TEST(UsageProgram, TableEndsInTheClosingLine) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  std::filesystem::create_directories(drive.Path("a"));
  WriteFile(drive.Path("a/file"), 100000);
  const testing::ChildRun run = Drives({"--usage", drive.Path()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> lines = testing::Lines(run.out);
  // Stops the test here on short output, since the indexes below would otherwise run past the end.
  ASSERT_GE(lines.size(), 4U);
  EXPECT_NE(lines[1].find(drive.Path()), std::string::npos);
  EXPECT_NE(lines[2].find("  a"), std::string::npos);
  EXPECT_TRUE(lines.back().starts_with("1 file in ")) << lines.back();
}

TEST(UsageProgram, BadCommandLinesSayWhy) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--usage", "/", "/tmp"}, "--usage takes one PATH at most"},
      {{"--usage", "--records"}, "--records cannot be combined"},
      {{"--usage", "--depth", "x"}, "option --depth takes a whole number"},
  };
  for (const Case& c : cases) {
    const testing::ChildRun run = Drives(c.arguments);
    EXPECT_EQ(run.exitStatus, 1);
    // Looks for the reason inside the error text, so wording around it may change without breaking
    // the test.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// A tree 3 000 folders deep with a folder and a file beside the way down at each level, scanned
// under an open-file limit of 64 (soft and hard): the result is du's, whatever the limit.
TEST(UsageProgram, DeepTreeUnderALowOpenFileLimitMatchesDu) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "needs prlimit";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  constexpr int kDepth = 3000;
  testing::MakeDeepTreeWithSideFolders(drive.Path(), kDepth);
  // prlimit sets the limit on itself and then becomes the program, so this process and the du run
  // below keep their own limits.
  const testing::ChildRun run = testing::RunChild(
      {"/usr/bin/prlimit", "--nofile=64:64", testing::kProgram, "--usage", "--json", "--depth", "1", drive.Path()},
      testing::ChildEnvironment());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["unreadableFolders"], 0);
  // Each level holds a/file, z/file and file, so 3000 levels make 9000.
  EXPECT_EQ(json["root"]["files"], 3 * kDepth);
  EXPECT_EQ(json["root"]["bytes"], testing::DuBytes(drive.Path()));
}

// A scan helper that ends, sends what is no answer, or falls silent is a broken installation: one
// line naming it and status 4, never a drive that stopped answering.
TEST(UsageProgram, ABrokenScanHelperIsStatusFour) {
  testing::TempFolder folder;
  const std::filesystem::path program = folder.Path() / "quarvelin-drives";
  std::filesystem::copy_file(testing::kProgram, program);
  // The probe helper is the real one, which leaves the scan helper as the only broken part.
  std::filesystem::copy_file(QUARVELIN_PROBE_HELPER, folder.Path() / "quarvelin-probe");
  const std::string helper = (folder.Path() / "quarvelin-scan").string();
  const struct {
    const char* beside;
    const char* mode;
    std::string message;
  } cases[] = {
      {QUARVELIN_PROBE_DIES, "", "the scan helper " + helper + " ends before the scan is done"},
      {QUARVELIN_PROBE_BROKEN, "garbage", "the scan helper " + helper + " sends messages that are not its answers"},
      {QUARVELIN_PROBE_BROKEN, "silent", "the scan helper " + helper + " does not answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // copy_file refuses to overwrite, so the helper of the case before has to go first; in the
    // first round there is nothing to remove, which is no error.
    std::filesystem::remove(helper);
    std::filesystem::copy_file(c.beside, helper);
    // The temporary stream closes at the end of this statement, so the mode is on disk before the
    // child starts.
    std::ofstream(helper + ".mode", std::ios::trunc) << c.mode;
    const testing::ChildRun run =
        testing::RunChild({program.string(), "--usage", "/"}, testing::ChildEnvironment(), std::chrono::seconds(60));
    // The program has to give up on a silent helper by itself, well before the time limit given to
    // RunChild ends it.
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.exitStatus, 4) << run.err;
    EXPECT_EQ(run.out, "");
    // Compares the whole error output, so a second line or a further warning fails the case too.
    EXPECT_EQ(run.err, "quarvelin-drives: " + c.message + "\n");
  }
}

#ifdef QUARVELIN_FUSE_HANG_HELPER
// Here the drive hangs and the scan helper is sound, so the status is 5 and not the 4 of a broken
// helper. The program must also end on its own, without being killed.
TEST(UsageProgram, DeadDriveEndsWithStatusFive) {
  if (!testing::CanMountFuse()) GTEST_SKIP() << "needs root and /dev/fuse";
  testing::TempFolder folder;
  testing::FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  ASSERT_TRUE(hang.Ready());
  const testing::ChildRun run = Drives({"--usage", hang.Target()});
  EXPECT_FALSE(run.killed);
  EXPECT_EQ(run.exitStatus, 5) << run.out << run.err;
}
#endif

}  // namespace
}  // namespace quarvelin
