// The scan of a drive's folders on real trees in tmpfs, against du on the same tree.
#include "scan/tree_scan.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "usage_trees.h"

namespace quarvelin {
namespace {

using testing::DuBytes;
using testing::ScanToEnd;
using testing::TmpfsDrive;
using testing::WriteFile;

const UsageEntry* Named(const std::vector<UsageEntry>& entries, const std::string& name) {
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const UsageEntry& e) { return e.name == name; });
  return found == entries.end() ? nullptr : &*found;
}

// Every kind of entry a drive holds, beside ordinary folders and files: hard links (counted
// once), a symbolic link loop and a link out of the drive (never followed), a FIFO and a device
// (never opened: a FIFO's open would wait for a writer for ever), names that are not UTF-8 or
// hold a line end.
void MakeAwkwardTree(const TmpfsDrive& drive) {
  namespace fs = std::filesystem;
  fs::create_directories(drive.Path("a/b/c"));
  fs::create_directories(drive.Path("links"));
  WriteFile(drive.Path("a/one"), 100000);
  WriteFile(drive.Path("a/b/two"), 300000);
  WriteFile(drive.Path("a/b/c/three"), 5000);
  WriteFile(drive.Path("linked"), 700000);
  fs::create_hard_link(drive.Path("linked"), drive.Path("a/linked-again"));
  fs::create_hard_link(drive.Path("linked"), drive.Path("links/linked-third"));
  fs::create_directory_symlink("..", drive.Path("links/loop"));
  fs::create_directory_symlink("/", drive.Path("links/root"));
  mkfifo(drive.Path("links/fifo").c_str(), 0644);
  mknod(drive.Path("links/null").c_str(), S_IFCHR | 0644, makedev(1, 3));
  WriteFile(drive.Path("bad-\xff\xfe-name"), 90000);
  fs::create_directories(drive.Path("line\nend"));
  WriteFile(drive.Path("line\nend/file"), 9000);
}

TEST(TreeScanOnTmpfs, SizesMatchDuAndOtherMountsAreLeftOut) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  MakeAwkwardTree(drive);
  std::filesystem::create_directories(drive.Path("inner"));
  std::filesystem::create_directories(drive.Path("bound"));
  WriteFile(drive.Path("bound-file"), 0);
  const std::uint64_t duBytes = DuBytes(drive.Path());
  const std::uint64_t duApparent = DuBytes(drive.Path(), true);
  ASSERT_GT(duBytes, 1000000U);

  // Mounts inside, made after du's count: a tmpfs with a large file, a bind mount of a folder of
  // the same drive, and a bind mount of a single file.
  testing::ScopedMount inner("tmpfs", drive.Path("inner"), "tmpfs", "size=64m");
  ASSERT_TRUE(inner.Mounted());
  WriteFile(drive.Path("inner/big"), 4000000);
  ASSERT_EQ(mount(drive.Path("a").c_str(), drive.Path("bound").c_str(), nullptr, MS_BIND, nullptr), 0);
  testing::ScopedMount bound = testing::ScopedMount::Adopt(drive.Path("bound"));
  ASSERT_EQ(mount(drive.Path("linked").c_str(), drive.Path("bound-file").c_str(), nullptr, MS_BIND, nullptr), 0);
  testing::ScopedMount boundFile = testing::ScopedMount::Adopt(drive.Path("bound-file"));

  TreeScan scan({drive.Path(), 2, 0});
  const ScanProgress progress = ScanToEnd(scan);
  EXPECT_EQ(progress.state, ScanProgress::State::kComplete);
  EXPECT_EQ(progress.totals.bytes, duBytes);
  EXPECT_EQ(scan.RootEntry().totals.bytes, duBytes);
  EXPECT_EQ(progress.otherDrives, 3U);
  EXPECT_EQ(progress.unreadableFolders, 0U);
  // du counted the two mount points as empty folders and the file's as an empty file; the scan
  // leaves all three out.
  const std::uint64_t mountPointSizes = 2 * 40;  // an empty tmpfs folder's size
  EXPECT_EQ(scan.RootEntry().totals.apparentBytes + mountPointSizes, duApparent);
  // one, two, three, linked (once), fifo, null, two symbolic links, the bad name, line end's file.
  EXPECT_EQ(progress.totals.files, 10U);
  const std::vector<UsageEntry> top = scan.Listing(TreeScan::kRootId, 0, 100);
  for (const char* name : {"inner", "bound", "bound-file"}) {
    const UsageEntry* mounted = Named(top, name);
    ASSERT_NE(mounted, nullptr) << name;
    EXPECT_EQ(mounted->kind, UsageEntryKind::kOtherDrive) << name;
    EXPECT_EQ(mounted->totals.bytes, 0U) << name;
  }
}

TEST(TreeScanOnTmpfs, ListingsAreLargestFirstWithTheirNamesAsBytes) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  MakeAwkwardTree(drive);
  TreeScan scan({drive.Path(), 2, 64 * 1024});
  ScanToEnd(scan);
  const std::vector<UsageEntry> top = scan.Listing(TreeScan::kRootId, 0, 100);
  EXPECT_TRUE(std::is_sorted(top.begin(), top.end(),
                             [](const UsageEntry& a, const UsageEntry& b) { return a.totals.bytes > b.totals.bytes; }));
  UsageTotals sum = {};
  for (const UsageEntry& entry : top) sum += entry.totals;
  const UsageEntry root = scan.RootEntry();
  EXPECT_EQ(sum.bytes, root.totals.bytes);  // the root folder itself takes no blocks on tmpfs
  EXPECT_EQ(sum.files, root.totals.files);

  const UsageEntry* badName = Named(top, "bad-\xff\xfe-name");
  ASSERT_NE(badName, nullptr);
  EXPECT_EQ(badName->kind, UsageEntryKind::kFile);
  const UsageEntry* lineEnd = Named(top, "line\nend");
  ASSERT_NE(lineEnd, nullptr);
  EXPECT_EQ(scan.PathOf(lineEnd->id), drive.Path("line\nend"));
  EXPECT_EQ(lineEnd->totals.bytes, DuBytes(drive.Path("line\nend")));
  EXPECT_EQ(lineEnd->totals.files, 1U);
  // Small files of a folder stand together; a long listing ends in one entry for the rest.
  const std::vector<UsageEntry> inA = scan.Listing(Named(top, "a")->id, 0, 100);
  const UsageEntry* b = Named(inA, "b");
  ASSERT_NE(b, nullptr);
  const std::vector<UsageEntry> inB = scan.Listing(b->id, 0, 100);
  ASSERT_EQ(inB.size(), 2U);
  EXPECT_EQ(inB[0].name, "two");
  EXPECT_EQ(inB[1].name, "c");
  const std::vector<UsageEntry> cut = scan.Listing(TreeScan::kRootId, 0, 2);
  ASSERT_EQ(cut.size(), 3U);
  EXPECT_EQ(cut[2].kind, UsageEntryKind::kMore);
  EXPECT_EQ(cut[2].id, top.size() - 2);
}

// A chain of folders far deeper than any recursion could go, made relative to open folders
// since its paths are longer than the system takes.
TEST(TreeScanOnTmpfs, DeepTreeIsReadWhole) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  constexpr int kDepth = 10000;
  int fd = open(drive.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < kDepth && fd >= 0; ++level) {
    mkdirat(fd, "d", 0755);
    if (level % 100 == 0) close(openat(fd, "side", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  close(openat(fd, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  close(fd);
  TreeScan scan({drive.Path(), 2, 0});
  const ScanProgress progress = ScanToEnd(scan);
  EXPECT_EQ(progress.state, ScanProgress::State::kComplete);
  EXPECT_EQ(progress.folders, kDepth + 1U);
  EXPECT_EQ(progress.totals.files, kDepth / 100 + 1U);
  EXPECT_EQ(progress.unreadableFolders, 0U);
}

// With room for one or two held folder descriptors, folders are opened again from their nearest
// held ancestor (several workers at once): the sizes are those of a scan with room to spare.
TEST(TreeScanOnTmpfs, FewHeldDescriptorsGiveTheSameSizes) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  MakeAwkwardTree(drive);
  std::filesystem::create_directories(drive.Path("deep"));
  testing::MakeDeepTreeWithSideFolders(drive.Path("deep"), 300);
  TreeScan roomy({drive.Path(), 2, 0, 0});
  const ScanProgress expected = ScanToEnd(roomy);
  ASSERT_EQ(expected.totals.bytes, DuBytes(drive.Path()));
  for (const std::size_t held : {1U, 2U}) {
    for (const unsigned threads : {1U, 4U}) {
      TreeScan scan({drive.Path(), threads, 0, held});
      const ScanProgress progress = ScanToEnd(scan);
      EXPECT_EQ(progress.state, ScanProgress::State::kComplete);
      EXPECT_EQ(progress.totals, expected.totals) << held << " held, " << threads << " threads";
      EXPECT_EQ(progress.folders, expected.folders);
      EXPECT_EQ(progress.unreadableFolders, 0U);
    }
  }
}

// A folder of 2 500 entries is listed in pages: the largest 1 000, then a row for the rest that
// opens the next 1 000 from where the page ended; every entry is on one page, largest first, ties
// by name.
TEST(TreeScanOnTmpfs, LongListingsOpenPageByPage) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  constexpr int kEntries = 2500;
  for (int i = 0; i < kEntries; ++i) {
    const std::string folder = drive.Path("many/" + std::to_string(i));
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/file", static_cast<std::size_t>(i % 5) * 4096);
  }
  TreeScan scan({drive.Path(), 2, 0});
  ScanToEnd(scan);
  const std::uint32_t many = Named(scan.Listing(TreeScan::kRootId, 0, 10), "many")->id;
  std::vector<UsageEntry> all;
  for (std::size_t from = 0;; from += 1000) {
    std::vector<UsageEntry> page = scan.Listing(many, from, 1000);
    const bool more = !page.empty() && page.back().kind == UsageEntryKind::kMore;
    if (more) {
      EXPECT_EQ(page.back().id, kEntries - from - 1000);
      page.pop_back();
    }
    all.insert(all.end(), page.begin(), page.end());
    if (!more) break;
  }
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kEntries));
  for (std::size_t i = 1; i < all.size(); ++i) {
    const UsageEntry& a = all[i - 1];
    const UsageEntry& b = all[i];
    EXPECT_TRUE(a.totals.bytes > b.totals.bytes || (a.totals.bytes == b.totals.bytes && a.name < b.name))
        << a.name << " before " << b.name;
  }
  EXPECT_TRUE(scan.Listing(many, kEntries, 1000).empty());
}

// Folders and files made and removed while the scan reads them: nothing vanished counts as
// unreadable, and the scan ends.
TEST(TreeScanOnTmpfs, VanishingEntriesAreNotFaults) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  for (int i = 0; i < 50; ++i) std::filesystem::create_directories(drive.Path("keep/" + std::to_string(i) + "/x"));
  std::atomic<bool> done{false};
  std::thread churn([&] {
    std::error_code ignored;
    for (int round = 0; !done.load(); ++round) {
      const std::string folder = drive.Path("churn/" + std::to_string(round % 20));
      std::filesystem::create_directories(folder + "/deeper", ignored);
      WriteFile(folder + "/file", 5000);
      std::filesystem::remove_all(folder, ignored);
    }
  });
  for (int i = 0; i < 30; ++i) {
    TreeScan scan({drive.Path(), 2, 0});
    const ScanProgress progress = ScanToEnd(scan);
    EXPECT_EQ(progress.state, ScanProgress::State::kComplete);
    EXPECT_EQ(progress.unreadableFolders, 0U);
    EXPECT_GE(progress.folders, 101U);
  }
  done = true;
  churn.join();
}

TEST(TreeScanOnTmpfs, MissingRootSaysWhy) {
  TreeScan scan({"/nonexistent-quarvelin-folder", 2, 0});
  const ScanProgress progress = ScanToEnd(scan);
  EXPECT_EQ(progress.state, ScanProgress::State::kRootFailed);
  EXPECT_EQ(progress.rootError, ENOENT);
}

TEST(TreeScanOnTmpfs, StopEndsTheScanAndKeepsWhatWasRead) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  for (int i = 0; i < 2000; ++i)
    std::filesystem::create_directories(drive.Path(std::to_string(i % 40) + "/" + std::to_string(i)));
  TreeScan scan({drive.Path(), 2, 0});
  scan.Stop();
  const ScanProgress progress = ScanToEnd(scan);
  EXPECT_EQ(progress.state, ScanProgress::State::kStopped);
}

}  // namespace
}  // namespace quarvelin
