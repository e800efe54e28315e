// The note of stuck probe helpers kept for other runs: what it holds, and the notes it ignores
// because it cannot trust them.
#include "linux/stuck_helper_notes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "drives/collect_drive_records.h"
#include "linux/linux_drive_system.h"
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

// Runs that probe at the same moment: a mount another run has claimed is busy until released, and
// stuck as soon as that run notes its probe stalled.
TEST_F(StuckHelperNotesTest, AMountClaimedByAnotherRunIsBusyThenStuckOnceNoted) {
  MountProbeResult answer;
  StuckHelperNotes first(notes);
  StuckHelperNotes second(notes);
  EXPECT_EQ(first.TryClaim(7, answer), ProbeClaims::Claim::kClaimed);
  EXPECT_EQ(first.TryClaim(8, answer), ProbeClaims::Claim::kClaimed);
  EXPECT_EQ(second.TryClaim(7, answer), ProbeClaims::Claim::kBusy);
  EXPECT_EQ(second.TryClaim(9, answer), ProbeClaims::Claim::kClaimed) << "other mounts are free";
  first.Release(7);
  EXPECT_EQ(second.TryClaim(7, answer), ProbeClaims::Claim::kClaimed);
  second.Release(7);

  first.Update({Live(8)}, {});  // the first run's probe of mount 8 stalled
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(second.TryClaim(8, answer), ProbeClaims::Claim::kStuck);
}

// A stalled call of a run that still waits for it may be on a slow mount: another run waits for
// that run's answer and takes it, rather than calling the mount unreachable or probing it again.
TEST_F(StuckHelperNotesTest, ARunWaitingForAnotherRunsSlowProbeTakesItsAnswer) {
  MountProbeResult answer;
  StuckHelperNotes first(notes);
  StuckHelperNotes second(notes);
  StuckHelperNotes third(notes);
  ASSERT_EQ(first.TryClaim(7, answer), ProbeClaims::Claim::kClaimed);
  StuckHelperNote stalled = Live(7);
  stalled.stalled = true;
  first.Update({stalled}, {});
  EXPECT_FALSE(SeenByAnotherRun(7)) << "a stalled call is not a stuck one";
  EXPECT_EQ(second.TryClaim(7, answer), ProbeClaims::Claim::kBusy);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(second.TryClaim(7, answer), ProbeClaims::Claim::kBusy) << "still busy once the note is read again";

  MountProbeResult slow;
  slow.reachCode = 0;
  slow.sizesRead = true;
  slow.totalBytes = 100 << 20;
  slow.freeBytes = 50 << 20;
  slow.label = "slow";
  first.Share(7, slow);
  first.Update({}, {getpid()});
  first.Release(7);
  ASSERT_EQ(second.TryClaim(7, answer), ProbeClaims::Claim::kAnswered);
  EXPECT_TRUE(answer.sizesRead);
  EXPECT_EQ(answer.totalBytes, 100 << 20);
  EXPECT_EQ(answer.label, "slow");
  EXPECT_EQ(third.TryClaim(7, answer), ProbeClaims::Claim::kClaimed) << "a run that did not wait probes afresh";
  third.Release(7);
  EXPECT_EQ(second.TryClaim(7, answer), ProbeClaims::Claim::kClaimed) << "the mount is not left claimed";
}

// A run that waited for another run which ended without an answer, its helper left stuck on the
// mount, does not probe the mount again.
TEST_F(StuckHelperNotesTest, ARunWaitingForARunThatEndsWithItsHelperStuckDoesNotProbe) {
  MountProbeResult answer;
  auto first = std::make_unique<StuckHelperNotes>(notes);
  StuckHelperNotes second(notes);
  ASSERT_EQ(first->TryClaim(7, answer), ProbeClaims::Claim::kClaimed);
  EXPECT_EQ(second.TryClaim(7, answer), ProbeClaims::Claim::kBusy);
  first->Update({Live(7)}, {});
  first.reset();  // its claim goes with it; its helper lives on
  EXPECT_EQ(second.TryClaim(7, answer), ProbeClaims::Claim::kStuck);
}

// Without a runtime folder the notes go to a folder of the user's own; one that is not (a link, or
// open to others) is refused, not followed or written.
TEST_F(StuckHelperNotesTest, AFallbackFolderThatIsNotPrivateIsRefused) {
  const std::string elsewhere = folder.Folder("elsewhere");
  chmod(elsewhere.c_str(), 0700);
  std::filesystem::create_directory_symlink(elsewhere, notes);
  StuckHelperNotes linked(notes);
  linked.Update({Live(7)}, {});
  MountProbeResult answer;
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "/stuck-helpers"));
  EXPECT_EQ(linked.TryClaim(7, answer), ProbeClaims::Claim::kClaimed) << "no claims, but no refusal to probe";
  std::filesystem::remove(notes);

  std::filesystem::create_directory(notes);
  chmod(notes.c_str(), 0777);
  StuckHelperNotes open(notes);
  open.Update({Live(7)}, {});
  EXPECT_FALSE(std::filesystem::exists(notes + "/stuck-helpers"));
}

TEST(StuckHelperNotesFolder, WithoutARuntimeFolderTheNotesStayInAFolderOfTheUsersOwn) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = saved != nullptr ? saved : "";
  unsetenv("XDG_RUNTIME_DIR");
  const std::string folder = StuckHelperNotes::DefaultFolder();
  if (saved != nullptr) setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  const std::string uid = std::to_string(geteuid());
  const std::string session = "/run/user/" + uid + "/quarvelin";
  const std::string own = geteuid() == 0 ? "/run/quarvelin" : "/tmp/quarvelin-" + uid;
  EXPECT_TRUE(folder == session || folder == own) << folder;
}

}  // namespace
}  // namespace quarvelin

namespace quarvelin {
namespace {

// A saved table's mount ids are another machine's. A stuck helper noted on this machine, and a
// probe under way here, on a mount of the same id and device do not touch the saved table's drive:
// it is surveyed as the table says (its folder is not here), neither unreachable nor held back.
TEST_F(StuckHelperNotesTest, ASavedTableNeitherTakesNorHonoursThisMachinesClaimsAndNotes) {
  const std::string table = (folder.Path() / "saved.mountinfo").string();
  std::ofstream(table) << "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                       << "4242 1 0:77 / /mnt/quarvelin-saved-share rw,relatime - nfs4 server:/export rw\n";
  StuckHelperNotes here(notes);
  here.Update({{getpid(), StuckHelperNotes::LiveStartTime(getpid()), 4242, 77}}, {});
  MountProbeResult answer;
  ASSERT_EQ(here.TryClaim(4242, answer), ProbeClaims::Claim::kClaimed);

  ProbeLimits oneSurvey;
  oneSurvey.firstPassWait = std::chrono::milliseconds(3000);
  oneSurvey.unreachableAfter = std::chrono::milliseconds(0);
  LinuxDriveSystem saved(table, QUARVELIN_PROBE_HELPER, oneSurvey);
  saved.KeepStuckHelperNotesIn(notes);
  saved.AskEveryDriveAhead(true);
  saved.SurveyAnotherMachinesTable(true);
  std::vector<std::string> records;
  CollectDriveRecords(saved, records, true, true);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[1].starts_with("D:,4,")) << records[1];
  EXPECT_EQ(here.TryClaim(4242, answer), ProbeClaims::Claim::kClaimed) << "the claim was never touched";
}

}  // namespace
}  // namespace quarvelin
