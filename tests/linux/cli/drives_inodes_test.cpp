// A small ext4 image whose files (inodes) run out long before its blocks: "No space left on
// device" with most of the space free. quarvelin-drives --check goes critical on the files, at the
// space's levels or at -W and -K. As root, skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "../drives/real_mounts.h"
#include "drives_run.h"

namespace quarvelin::testing {
namespace {

TEST(DrivesInodes, AnExt4ImageOutOfFilesIsCriticalWithItsSpaceFree) {
  if (!CanMount()) GTEST_SKIP() << "needs root to mount";
  const auto mkfs = FindTool({"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"});
  if (!mkfs) GTEST_SKIP() << "no mkfs.ext4";
  TempFolder folder;
  // 16 MB with 64 inodes (ext4 rounds up to a whole group's table: still a few hundred at most).
  const std::string image = MakeImage(folder, "few-files.img", 16 << 20, {*mkfs, "-q", "-F", "-N", "64"});
  ASSERT_FALSE(image.empty());
  const LoopDevice loop(image);
  if (!loop.Ready()) GTEST_SKIP() << "no free loop device";
  const ScopedMount disk(loop.Device(), folder.Folder("files"), "ext4");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount ext4: " << disk.Error();

  int made = 0;
  for (;; ++made) {
    const std::string path = disk.Target() + "/f" + std::to_string(made);
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
      EXPECT_EQ(errno, ENOSPC);
      break;
    }
    close(fd);
    ASSERT_LT(made, 100000) << "the files never ran out";
  }
  struct statvfs figures {};
  ASSERT_EQ(statvfs(disk.Target().c_str(), &figures), 0);
  EXPECT_EQ(figures.f_ffree, 0u);
  EXPECT_GT(figures.f_bavail * 2, figures.f_blocks) << "most of the space is still free";

  const ChildRun check = Drives({"--check", disk.Target()});
  EXPECT_EQ(check.exitStatus, 2) << check.out;
  EXPECT_NE(check.out.find("% used, 100% of files used"), std::string::npos) << check.out;
  // 0 % free files is still at or below -W 1 -K 0.
  const ChildRun levels = Drives({"--check", "-W", "1", "-K", "0", disk.Target()});
  EXPECT_EQ(levels.exitStatus, 2) << levels.out;
  // Half the files removed: below both levels again.
  const std::string spare = disk.Target() + "/f0";
  ASSERT_EQ(unlink(spare.c_str()), 0);
  for (int n = 1; n < made / 2; ++n) unlink((disk.Target() + "/f" + std::to_string(n)).c_str());
  const ChildRun freed = Drives({"--check", "-w", "99", "-c", "100", disk.Target()});
  EXPECT_EQ(freed.exitStatus, 0) << freed.out;
}

}  // namespace
}  // namespace quarvelin::testing
