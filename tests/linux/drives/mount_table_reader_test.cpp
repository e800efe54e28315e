// The mount table is read only when it may have changed: a kernel table when poll() says so, a
// saved table when its file changed. A real change is seen at the next read.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linux/mount_table.h"
#include "real_mounts.h"

namespace quarvelin {
namespace {

using testing::CanMount;
using testing::TempFolder;
using Result = MountTableReader::Result;

constexpr const char* kRootLine = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
constexpr const char* kHomeLine = "23 22 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n";

void WriteTable(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

// Gives the file a time well in the past, as a table saved long ago has.
void SetOldTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

bool HasTarget(const std::vector<MountEntry>& entries, const std::string& target) {
  return std::any_of(entries.begin(), entries.end(), [&](const MountEntry& e) { return e.target == target; });
}

TEST(MountTableReader, ASavedTableIsReadAgainOnlyWhenItsFileChanged) {
  TempFolder folder;
  const std::string path = (folder.Path() / "mountinfo").string();
  WriteTable(path, kRootLine);
  SetOldTime(path, 1000000);
  MountTableReader reader(path);
  std::vector<MountEntry> entries;

  ASSERT_EQ(reader.Read(entries), Result::kChanged);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(reader.Read(entries), Result::kUnchanged);
  EXPECT_EQ(reader.Read(entries), Result::kUnchanged);
  EXPECT_EQ(reader.ReadCount(), 1u);
  EXPECT_EQ(entries.size(), 1u);

  // Touched but the same text: read, not parsed.
  SetOldTime(path, 2000000);
  EXPECT_EQ(reader.Read(entries), Result::kUnchanged);
  EXPECT_EQ(reader.ReadCount(), 2u);
  EXPECT_EQ(reader.ParseCount(), 1u);

  // A new line, then a table replaced by another file of the same size and time.
  WriteTable(path, std::string(kRootLine) + kHomeLine);
  SetOldTime(path, 2000000);
  EXPECT_EQ(reader.Read(entries), Result::kChanged);
  EXPECT_TRUE(HasTarget(entries, "/home"));
  const std::string other = (folder.Path() / "other").string();
  WriteTable(other,
             std::string(kRootLine) + std::string(kHomeLine).replace(std::string(kHomeLine).find("/home"), 5, "/data"));
  SetOldTime(other, 2000000);
  std::filesystem::rename(other, path);
  EXPECT_EQ(reader.Read(entries), Result::kChanged);
  EXPECT_TRUE(HasTarget(entries, "/data"));
  EXPECT_EQ(reader.ParseCount(), 3u);

  // Gone, then back.
  std::filesystem::remove(path);
  EXPECT_EQ(reader.Read(entries), Result::kUnreadable);
  EXPECT_TRUE(entries.empty());
  WriteTable(path, kRootLine);
  EXPECT_EQ(reader.Read(entries), Result::kChanged);
  EXPECT_EQ(entries.size(), 1u);
}

// A table rewritten at once with the same size (within the clock tick of the last read, where its
// times may not move) is still seen at the next read.
TEST(MountTableReader, ASavedTableRewrittenAtOnceIsSeen) {
  TempFolder folder;
  const std::string path = (folder.Path() / "mountinfo").string();
  std::string home = kHomeLine;
  WriteTable(path, std::string(kRootLine) + home);
  MountTableReader reader(path);
  std::vector<MountEntry> entries;
  ASSERT_EQ(reader.Read(entries), Result::kChanged);
  home.replace(home.find("/home"), 5, "/data");
  WriteTable(path, std::string(kRootLine) + home);
  EXPECT_EQ(reader.Read(entries), Result::kChanged);
  EXPECT_TRUE(HasTarget(entries, "/data"));
}

// A long saved table is parsed a handful of lines at a time; a broken line (one libmount would
// take for another table form, were it the first) at any place, also first in a handful, is
// skipped and leaves the form made out from the table's first line alone.
TEST(MountTableReader, BrokenLinesAnywhereInALongTableAreSkippedAlone) {
  TempFolder folder;
  const std::string path = (folder.Path() / "mountinfo").string();
  std::string text;
  int good = 0;
  int broken = 0;
  const auto addGood = [&] {
    ++good;
    text += std::to_string(100 + good) + " 1 0:" + std::to_string(good) + " / /mnt/m" + std::to_string(good) +
            " rw - tmpfs tmpfs rw\n";
  };
  const auto addBroken = [&] {
    ++broken;
    text += "broken\n";
  };
  // One good line, then broken and good lines by turns; one more broken line halfway turns the
  // broken lines from even places to odd ones, so that whatever the size of a handful, some
  // handful starts with one.
  addGood();
  for (int i = 0; i < 600; ++i) {
    if (i == 300) addBroken();
    addBroken();
    addGood();
  }
  WriteTable(path, text);
  MountTableReader reader(path);
  std::vector<MountEntry> entries;
  ASSERT_EQ(reader.Read(entries), Result::kChanged);
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(good));
  EXPECT_EQ(reader.SkippedLines(), static_cast<std::size_t>(broken));
  for (int i = 0; i < good; ++i) {
    const MountEntry& entry = entries[static_cast<std::size_t>(i)];
    EXPECT_EQ(entry.id, 101 + i);  // read as mountinfo lines
    EXPECT_EQ(entry.target, "/mnt/m" + std::to_string(i + 1));
    EXPECT_EQ(entry.fileSystem, "tmpfs");
  }
}

// What the child in a mount namespace of its own found; 0 when all was as expected.
int KernelTableSteps(const std::string& target) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 100;
  MountTableReader reader("/proc/self/mountinfo");
  std::vector<MountEntry> entries;
  if (reader.Read(entries) != Result::kChanged || entries.empty()) return 1;
  for (int i = 0; i < 3; ++i)
    if (reader.Read(entries) != Result::kUnchanged) return 2;
  if (reader.ReadCount() != 1) return 3;  // an unchanged table costs no read
  if (mount("quarvelin-ram", target.c_str(), "tmpfs", 0, "size=1m") != 0) return 100;
  if (reader.Read(entries) != Result::kChanged || !HasTarget(entries, target)) return 4;
  if (reader.Read(entries) != Result::kUnchanged || reader.ReadCount() != 2 || reader.ParseCount() != 2) return 5;
  if (umount(target.c_str()) != 0) return 100;
  if (reader.Read(entries) != Result::kChanged || HasTarget(entries, target)) return 6;
  return 0;
}

TEST(MountTableReader, AKernelTableIsReadOnlyAfterARealChange) {
  if (!CanMount()) GTEST_SKIP() << "mounting needs root";
  TempFolder folder;
  const std::string target = folder.Folder("ram");
  // In a child with a mount namespace of its own, so that other programs' mounts do not count.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(KernelTableSteps(target));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no mount namespace of its own";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
}

}  // namespace
}  // namespace quarvelin
