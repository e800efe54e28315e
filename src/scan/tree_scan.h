#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/unique_fd.h"
#include "platform/drive_usage.h"
#include "scan/folder_reading.h"

namespace quarvelin {

// The scan of one drive's folder tree, run by worker threads. It stays on the drive: no other
// mount (bind mounts of the same file system included) is entered, no symbolic link followed, no
// automount triggered, FIFOs and devices never opened; a hard-linked file counts once. Folders
// are read from a shared stack of work (depth first, so few folders are open at once, with no
// recursion whatever the depth), each opened relative to its parent's open descriptor.
//
// Descriptors: a fixed number, whatever the depth or the open-file limit. A folder with subfolders
// still to read keeps its descriptor while there is room among the held ones (the oldest held
// gives way); a subfolder whose parent's descriptor was let go is opened from its nearest held
// ancestor (or the drive's folder) down, as many folders at a time as one path holds (openat2,
// no link followed, no mount crossed), each folder opened checked to be the one seen.
//
// Memory: per folder one record and its name; files are only summed into their folder, except
// large files (at least largeFileBytes), which keep a record each to be listed.
class TreeScan {
 public:
  struct Options {
    std::string root;                  // the drive's mount point
    unsigned threads = 0;              // 0: one per processor, 2 to 8
    std::uint64_t largeFileBytes = 0;  // 0: 1/10 000 of the drive's used space, at least 64 KiB
    std::size_t heldFolders = 0;       // most folder descriptors held; 0: from the open-file limit
  };

  explicit TreeScan(Options options);
  // Stops and waits for the workers. Never to be called on a stalled scan (a worker is held in
  // the kernel); a process holding one ends with _exit instead.
  ~TreeScan();
  TreeScan(const TreeScan&) = delete;
  TreeScan& operator=(const TreeScan&) = delete;

  void Stop();
  ScanProgress Progress() const;
  // Readable once the scan has ended (complete, stopped, stalled or failed at its root).
  int EndedFd() const { return ended_.get(); }
  // Folder where a worker has waited longer than the limit for one call on the drive; the scan
  // then counts as stalled and its other workers stop.
  std::optional<std::uint32_t> FindStall(std::chrono::milliseconds limit);
  // Adds up the folders read so far, for the listings that follow.
  void TakeSnapshot();

  static constexpr std::uint32_t kRootId = 0;
  UsageEntry RootEntry() const;
  // A folder's folders, large files and other files together, largest first (ties by name), from
  // the entry at place from on: at most limit entries (and about nameBytes of names), then the
  // rest as one entry of kind kMore.
  std::vector<UsageEntry> Listing(std::uint32_t folder, std::size_t from, std::size_t limit,
                                  std::size_t nameBytes = SIZE_MAX) const;
  // The folder's full path, from the root as given.
  std::string PathOf(std::uint32_t folder) const;
  const std::string& Root() const { return root_; }

 private:
  struct Folder;
  struct LargeFile;
  struct Sum;
  struct Worker;
  struct WorkItem;
  struct ReadResult;
  struct Step;

  void Work(Worker& worker);
  bool TakeWork(Worker& worker, WorkItem& item);
  void ReadFolder(Worker& worker, int fd, const WorkItem& item, ReadResult& result);
  void OpenRoot(Worker& worker, ReadResult& result, int& fd);
  int OpenParent(Worker& worker, WorkItem& item, ReadResult& result);
  int OpenStep(Worker& worker, int from, const Step& step, const std::string& path);
  void ChainToHeldAncestor(WorkItem& item);
  void HoldOrClose(std::uint32_t folder, int fd);
  bool MakeRoomToHold();
  void CloseIfDone(std::uint32_t folder);
  bool IsOtherDrive(const EntryFacts& facts) const;
  void AddEntry(Worker& worker, int folderFd, std::string_view name, ReadResult& result);
  void Store(WorkItem& item, ReadResult& result, int fd);
  void StoreEntries(std::uint32_t index, const ReadResult& result, int fd);
  void ReleaseParent(std::uint32_t parent);
  bool FirstSighting(std::uint64_t inode);
  std::string_view NameOf(std::size_t offset, std::size_t length) const;
  UsageEntry FolderEntry(std::uint32_t folder) const;
  std::uint32_t GroupedUnder(UsageEntryKind kind) const;

  void EndAs(ScanProgress::State state);
  std::uint64_t ElapsedMilliseconds() const;

  using Clock = std::chrono::steady_clock;
  const std::string root_;
  std::uint64_t largeFileBytes_;
  const Clock::time_point started_;
  const UniqueFd ended_;

  mutable std::mutex mutex_;
  std::condition_variable workCame_;
  std::vector<Folder> folders_;
  std::vector<LargeFile> largeFiles_;
  std::string names_;
  std::vector<std::uint32_t> stack_;
  std::vector<Sum> sums_;
  unsigned busy_ = 0;
  ScanProgress progress_;
  std::uint64_t rootDevice_ = 0;
  std::uint64_t rootMountId_ = 0;
  std::uint64_t rootInode_ = 0;
  std::size_t heldBudget_ = 0;
  std::vector<std::uint32_t> held_;  // folders holding a descriptor, oldest first

  std::mutex linksMutex_;
  std::unordered_set<std::uint64_t> linkedInodes_;

  std::atomic<bool> stop_{false};
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace quarvelin
