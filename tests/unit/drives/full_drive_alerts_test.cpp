// When a listed drive's share in use reaches the warning level the user is told once per crossing:
// start-up, crossings with their one-point hysteresis, slider moves judged once the level has
// settled, drives that cannot be reached or measured, drives that vanish or change their mount.
#include "drives/full_drive_alerts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scripted_drive_system.h"

namespace quarvelin {
namespace {

using testing::ScriptedDrive;
using testing::ScriptedDriveSystem;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

// The two failures differ: an unreachable drive yields no file-system data at all, while an
// unmeasured one is found, with its label, but has no sizes.
enum class State { kMeasured, kUnreachable, kUnmeasured };

// A listed drive of 100 GiB with the given whole share in use.
struct Listed {
  char letter;
  // Read by ScriptedOf only for kMeasured, so the 95 given for an unmeasured drive must not turn
  // up in a notice.
  int used;
  State state = State::kMeasured;
  // Shown in parentheses after the letter in a summary; an empty label drops the parentheses, as
  // in "E: is 99 % full".
  std::string label = "/";
};

ScriptedDrive ScriptedOf(const Listed& listed) {
  switch (listed.state) {
    case State::kUnreachable:
      return {listed.letter, kDriveFixed, kDeviceGone};
    case State::kUnmeasured:  // its sizes cannot be read
      return {listed.letter, kDriveFixed, kEntryFound, std::nullopt, std::nullopt, listed.label, "ext4", 0x1234ABCD};
    case State::kMeasured:
      break;
  }
  // Each per cent is one whole GiB, so the share is exact: 97 used leaves 3 GiB of 100 free, and
  // no rounding can blur a threshold.
  return {listed.letter, kDriveFixed, kEntryFound, 100 * kGiB, (100 - listed.used) * kGiB,
          listed.label,  "ext4",      0x1234ABCD};
}

// Sends the scripted drives through CollectDrives, so that the alerts judge Drive values filled in
// by that function and not by hand. The machine ends with this call; the drives are returned by
// value.
std::vector<Drive> DrivesOf(const std::vector<ScriptedDrive>& scripted) {
  ScriptedDriveSystem machine;
  for (const ScriptedDrive& drive : scripted) machine.Add(drive);
  std::vector<Drive> drives;
  CollectDrives(machine, drives, false, false);
  return drives;
}

// One refresh pass: the warning level, the drives listed, the summaries the user is to be told.
struct PassCase {
  int level;
  std::vector<Listed> drives;
  std::vector<std::string> told;
};

// The passes share one FullDriveAlerts, so what a pass tells depends on those before it and their
// order matters.
struct SequenceCase {
  const char* name;
  std::vector<PassCase> passes;
};

std::vector<std::string> Summaries(const std::vector<DesktopNotification>& notices) {
  std::vector<std::string> summaries;
  for (const auto& notice : notices) summaries.push_back(notice.summary);
  return summaries;
}

TEST(FullDriveAlerts, TellsOncePerCrossingOfTheWarningLevel) {
  const std::vector<std::string> none;
  // At level 90, 90 % tells, 89 % keeps the drive marked as told, 88 % re-arms it and 91 % tells
  // again. A changed level is judged only on the next pass that repeats it: with 92 % used, the
  // first pass at 95 is quiet, the second re-arms, the first back at 90 is quiet and the second
  // tells. In the drag from 90 to 60, C already stands at 85 % when the level passes 85, yet only
  // the repeated 60 tells.
  const SequenceCase cases[] = {
      {"a drive above the level at start-up is told after the first pass, once",
       {{90, {{'C', 95}}, {"C: (/) is 95 % full"}}, {90, {{'C', 95}}, none}, {90, {{'C', 97}}, none}}},
      {"crossing up; one point below stays quiet; two points below re-arms",
       {{90, {{'C', 89}}, none},
        {90, {{'C', 90}}, {"C: (/) is 90 % full"}},
        {90, {{'C', 89}}, none},
        {90, {{'C', 90}}, none},
        {90, {{'C', 88}}, none},
        {90, {{'C', 91}}, {"C: (/) is 91 % full"}}}},
      {"each drive on its own, in list order",
       {{80,
         {{'C', 70}, {'D', 85, State::kMeasured, "data"}, {'E', 99, State::kMeasured, ""}},
         {"D: (data) is 85 % full", "E: is 99 % full"}},
        {80,
         {{'C', 80}, {'D', 85, State::kMeasured, "data"}, {'E', 99, State::kMeasured, ""}},
         {"C: (/) is 80 % full"}}}},
      {"at level 100 only a drive that rounds to 100 % is told",
       {{100, {{'C', 99}}, none}, {100, {{'C', 100}}, {"C: (/) is 100 % full"}}}},
      {"raising the slider re-arms drives below the new level; lowering it back tells them again",
       {{90, {{'C', 92}}, {"C: (/) is 92 % full"}},
        {95, {{'C', 92}}, none},
        {95, {{'C', 92}}, none},
        {90, {{'C', 92}}, none},
        {90, {{'C', 92}}, {"C: (/) is 92 % full"}}}},
      {"a drag is judged only when the level has settled, and only at the level it ends on",
       {{90, {{'C', 85}, {'D', 62}}, none},
        {85, {{'C', 85}, {'D', 62}}, none},
        {75, {{'C', 85}, {'D', 62}}, none},
        {60, {{'C', 85}, {'D', 62}}, none},
        {60, {{'C', 85}, {'D', 62}}, {"C: (/) is 85 % full", "D: (/) is 62 % full"}}}},
      {"a drag that ends where it began re-arms nothing",
       {{90, {{'C', 92}}, {"C: (/) is 92 % full"}},
        {96, {{'C', 92}}, none},
        {90, {{'C', 92}}, none},
        {90, {{'C', 92}}, none}}},
      {"lowering the slider under a drive already told tells nothing new",
       {{90, {{'C', 95}}, {"C: (/) is 95 % full"}}, {70, {{'C', 95}}, none}, {70, {{'C', 95}}, none}}},
      {"a slider move is also taken up when the drive crosses in the same pass",
       {{90, {{'C', 80}}, none}, {85, {{'C', 86}}, none}, {85, {{'C', 86}}, {"C: (/) is 86 % full"}}}},
      {"an unreachable drive is never told and, back above the level, not told again",
       {{90, {{'C', 95}}, {"C: (/) is 95 % full"}},
        {90, {{'C', 0, State::kUnreachable}}, none},
        {90, {{'C', 95}}, none},
        {90, {{'C', 0, State::kUnreachable}}, none},
        {90, {{'C', 80}}, none},
        {90, {{'C', 95}}, {"C: (/) is 95 % full"}}}},
      {"a drive that cannot be measured is never told; once measured it is",
       {{90, {{'C', 95, State::kUnmeasured}}, none},
        {90, {{'C', 0, State::kUnreachable}}, none},
        {90, {{'C', 95}}, {"C: (/) is 95 % full"}}}},
      {"a drive that leaves the list is forgotten",
       {{90, {{'C', 95}, {'D', 93}}, {"C: (/) is 95 % full", "D: (/) is 93 % full"}},
        {90, {{'C', 95}}, none},
        {90, {{'C', 95}, {'D', 93}}, {"D: (/) is 93 % full"}}}},
      {"another mount under the same letter starts afresh",
       {{90, {{'D', 95, State::kMeasured, "/mnt/a"}}, {"D: (/mnt/a) is 95 % full"}},
        {90, {{'D', 95, State::kMeasured, "/mnt/a"}}, none},
        {90, {{'D', 96, State::kMeasured, "/mnt/b"}}, {"D: (/mnt/b) is 96 % full"}}}},
  };
  for (const auto& sequence : cases) {
    // A new object for each sequence, so nothing told in one carries over into the next.
    FullDriveAlerts alerts;
    int pass = 0;
    for (const auto& step : sequence.passes) {
      std::vector<ScriptedDrive> scripted;
      // The drives are built anew for every pass, so the alerts have to recognise a drive by its
      // data, not by its address.
      for (const Listed& listed : step.drives) scripted.push_back(ScriptedOf(listed));
      EXPECT_EQ(Summaries(alerts.Pass(DrivesOf(scripted), step.level)), step.told)
          << sequence.name << ", pass " << pass;
      ++pass;
    }
  }
}

TEST(FullDriveAlerts, BodyGivesTheFreeSpaceAsTheListShowsItAndNearlyFullIsCritical) {
  FullDriveAlerts alerts;
  // E has 30.2 % free, which rounds to 30 and gives 70 % used, just reaching the level. Its
  // 77959000 KB free are 76131.8 MB, cut to 76 131.
  const std::vector<Drive> drives = DrivesOf({
      ScriptedOf({'C', 97}),
      ScriptedOf({'D', 98}),
      {'E', kDriveFixed, kEntryFound, 258019000 * std::int64_t{1024}, 77959000 * std::int64_t{1024}, "/srv", "xfs", 1},
      {'F', kDriveFixed, kEntryFound, 1048576 * std::int64_t{1024}, 0, "full", "ext4"},  // no space left at all
  });
  const auto& notices = alerts.Pass(drives, 70);
  // A wrong count has to stop the test here, since the lines below index up to 3.
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[0].body, "3 072 MB free");
  // 97 % is still normal and the next drive, at 98 %, is critical, which pins the limit from both
  // sides.
  EXPECT_EQ(notices[0].urgency, NotificationUrgency::kNormal);
  EXPECT_EQ(notices[1].urgency, NotificationUrgency::kCritical) << "98 % and above";
  EXPECT_EQ(notices[2].summary, "E: (/srv) is 70 % full");
  EXPECT_EQ(notices[2].body, "76 131 MB free");
  EXPECT_EQ(notices[3].summary, "F: (full) is 100 % full");
  EXPECT_EQ(notices[3].body, "0 KB free") << "an empty list cell would say nothing";
  EXPECT_EQ(notices[3].urgency, NotificationUrgency::kCritical);
}

}  // namespace
}  // namespace quarvelin

namespace quarvelin {
namespace {

// A drive with plenty of space whose files (inodes) run out: told by its files, once per crossing,
// on their own hysteresis; a file system that counts no files is never told by them.
TEST(FullDriveAlertsFiles, FilesPassingTheLevelAreToldOnTheirOwn) {
  // Space stays at 40 % used, far below the level of 90, so a notice can only come from the files.
  std::vector<Drive> drives = DrivesOf({ScriptedOf({'D', 40, State::kMeasured, "srv"})});
  ASSERT_EQ(drives.size(), 1u);
  drives[0].mountPoint = "/srv";
  FullDriveAlerts alerts;
  // Each call is one more pass of the same alerts with new file counts, so the calls below form a
  // sequence and cannot be reordered. Summary and body are joined to check both at once.
  const auto pass = [&](std::optional<DriveInodes> inodes) {
    drives[0].inodes = inodes;
    std::vector<std::string> told;
    for (const DesktopNotification& notice : alerts.Pass(drives, 90))
      told.push_back(notice.summary + " / " + notice.body);
    return told;
  };
  const std::string caption = drives[0].Caption();
  EXPECT_TRUE(pass(std::nullopt).empty());
  // The total comes first, then the free count: 200 of 1000 left is 80 % used.
  EXPECT_TRUE(pass(DriveInodes{1000, 200}).empty());
  EXPECT_EQ(pass(DriveInodes{1000, 50}),
            std::vector<std::string>{caption + " has used 95 % of its files / 50 files free"});
  EXPECT_TRUE(pass(DriveInodes{1000, 45}).empty()) << "once per crossing";
  EXPECT_TRUE(pass(DriveInodes{1000, 105}).empty()) << "89.5 % rounds to 90: not re-armed";
  EXPECT_TRUE(pass(DriveInodes{1000, 120}).empty()) << "88 %: re-armed";
  // One file left of 1000 rounds to 100 % used. That a notice comes at all shows that the pass at
  // 88 % did re-arm it.
  EXPECT_EQ(pass(DriveInodes{1000, 1}).size(), 1u);
  EXPECT_EQ(FullFilesSummary("D: (/srv)", 95), "D: (/srv) has used 95 % of its files");
}

}  // namespace
}  // namespace quarvelin
