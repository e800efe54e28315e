// Replacing a file on a file system without unnamed temporary files: a portable copy on a FAT stick.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../drives/real_mounts.h"
#include "linux/file_replacement.h"

namespace quarvelin::testing {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The iterator skips only "." and "..", so a hidden temporary file would be counted too.
int EntryCount(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileReplacementOnFat, NamedTemporaryFileIsRenamedAndOneLeftByAKilledSaveIsRemovedNextTime) {
  if (!CanMount()) GTEST_SKIP() << "needs root to mount";
  const auto mkfs = FindTool({"/usr/sbin/mkfs.vfat", "/sbin/mkfs.vfat", "/usr/sbin/mkfs.fat"});
  if (!mkfs) GTEST_SKIP() << "no mkfs.vfat";
  TempFolder folder;
  const std::string image = MakeImage(folder, "stick.img", 8 << 20, {*mkfs, "-n", "QV_STICK"});
  ASSERT_FALSE(image.empty());
  LoopDevice loop(image);
  if (!loop.Ready()) GTEST_SKIP() << "no loop device";
  // Declared after the folder and the loop device, so it is destroyed before both of them.
  const ScopedMount stick(loop.Device(), folder.Folder("stick"), "vfat");
  if (!stick.Mounted()) GTEST_SKIP() << "cannot mount vfat: " << stick.Error();
  const std::string path = stick.Target() + "/quarvelin.ini";

  ASSERT_TRUE(ReplaceFileContent(path, "[Options]\r\nDetails=0\r\n"));
  EXPECT_EQ(Contents(path), "[Options]\r\nDetails=0\r\n");
  EXPECT_EQ(EntryCount(stick.Target()), 1);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first option allows an unnamed temporary file, which FAT does not offer, so the save has
    // to fall back to a named one. The kill comes once the content is written and before the
    // rename.
    ReplaceFileContent(path, "[Options]\r\nDetails=1\r\n", {true, [](ReplaceStep step) {
                                                              if (step == ReplaceStep::kWritten) ::raise(SIGKILL);
                                                            }});
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Had the step never been reported, the child would have left through _exit(0) and this would
  // fail.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Contents(path), "[Options]\r\nDetails=0\r\n");
  EXPECT_EQ(EntryCount(stick.Target()), 2) << "the named temporary file the killed save made";

  // The killed child has been waited for, so its process number no longer belongs to a running
  // maker and its file may be removed: two entries become one.
  ASSERT_TRUE(ReplaceFileContent(path, "[Options]\r\nDetails=1\r\n"));
  EXPECT_EQ(Contents(path), "[Options]\r\nDetails=1\r\n");
  EXPECT_EQ(EntryCount(stick.Target()), 1);
}

}  // namespace
}  // namespace quarvelin::testing
