// The note of stuck probe helpers kept for other runs: what it holds, and the notes it ignores
// because it cannot trust them.
#include "linux/stuck_helper_notes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "real_mounts.h"

namespace quarvelin {
namespace {

using testing::TempFolder;

class StuckHelperNotesTest : public ::testing::Test {
 protected:
  StuckHelperNotesTest() {
    chmod(folder.Path().c_str(), 0700);
    notes = (folder.Path() / "quarvelin").string();
  }
  // This test process stands in for a live helper: its pid and start time are real.
  StuckHelperNote Live(int mountId) const { return {getpid(), StuckHelperNotes::LiveStartTime(getpid()), mountId, 42}; }
  bool SeenByAnotherRun(int mountId) const {
    StuckHelperNotes other(notes);
    other.Refresh(std::chrono::seconds(0));
    return other.HoldsStuck(mountId, 42);
  }

  TempFolder folder;
  std::string notes;
};

TEST_F(StuckHelperNotesTest, ALiveHelperIsSeenByOtherRunsUntilItEnds) {
  ASSERT_NE(StuckHelperNotes::LiveStartTime(getpid()), 0u);
  StuckHelperNotes run(notes);
  run.Update({Live(7)}, {});
  EXPECT_TRUE(run.HoldsStuck(7, 42));
  EXPECT_TRUE(SeenByAnotherRun(7));
  EXPECT_FALSE(SeenByAnotherRun(8));
  struct stat status {};
  ASSERT_EQ(stat(notes.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((notes + "/stuck-helpers").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  run.Update({}, {getpid()});
  EXPECT_FALSE(SeenByAnotherRun(7));
}

TEST_F(StuckHelperNotesTest, AReusedPidOrAnEndedProcessIsNotTakenForAStuckHelper) {
  StuckHelperNote reused = Live(7);
  reused.startTime += 1;
  std::filesystem::create_directory(notes);
  chmod(notes.c_str(), 0700);
  std::ofstream(notes + "/stuck-helpers") << reused.pid << ' ' << reused.startTime << " 7 42\n"
                                          << "999999999 1 8 42\n"
                                          << "broken line\n";
  chmod((notes + "/stuck-helpers").c_str(), 0600);
  EXPECT_FALSE(SeenByAnotherRun(7));
  EXPECT_FALSE(SeenByAnotherRun(8));
}

TEST_F(StuckHelperNotesTest, ANoteThatCannotBeTrustedIsIgnoredAndLeftAlone) {
  StuckHelperNotes run(notes);
  run.Update({Live(7)}, {});
  ASSERT_TRUE(SeenByAnotherRun(7));
  const std::string note = notes + "/stuck-helpers";

  chmod(note.c_str(), 0666);  // others may write it
  EXPECT_FALSE(SeenByAnotherRun(7));
  chmod(note.c_str(), 0600);

  chmod(notes.c_str(), 0755);  // others may enter the folder
  EXPECT_FALSE(SeenByAnotherRun(7));
  chmod(notes.c_str(), 0700);

  // A symbolic link in the note's place is not followed, also not to write.
  const std::string elsewhere = (folder.Path() / "elsewhere").string();
  std::filesystem::rename(note, elsewhere);
  std::filesystem::create_symlink(elsewhere, note);
  EXPECT_FALSE(SeenByAnotherRun(7));
  run.Update({Live(9)}, {});
  EXPECT_TRUE(std::filesystem::is_symlink(note));
  std::ifstream kept(elsewhere);
  const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find(" 9 42"), std::string::npos) << "the link's target is not written";
}

}  // namespace
}  // namespace quarvelin
