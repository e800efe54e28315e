#include "scan/tree_scan.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "scan/folder_reading.h"

namespace quarvelin {
namespace {

constexpr std::uint32_t kNoFolder = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kReadBufferBytes = 64 * 1024;
constexpr std::uint64_t kLeastLargeFileBytes = 64 * 1024;
constexpr std::uint64_t kLargeFileShareOfUsed = 10000;
// Past this many large files, further ones are only summed (the listing stays bounded).
constexpr std::size_t kMostLargeFiles = 100000;
constexpr unsigned kMostThreads = 8;
// Descriptors a worker holds at most: the folder it reads, the one it opens, and the last folders
// it opened on its way down from a held ancestor (kept for the siblings that follow).
constexpr std::size_t kKeptPerWalk = 8;
constexpr rlim_t kDescriptorsPerWorker = kKeptPerWalk + 2;
// The helper's own descriptors (standard streams, socket, event descriptors) and some room.
constexpr rlim_t kReservedDescriptors = 16;
constexpr std::size_t kMostHeldFolders = 256;
// A path opened in one call stays well within the system's limit of 4 096 bytes.
constexpr std::size_t kMostPathBytes = 3800;

enum class FolderState : std::uint8_t { kWaiting, kRead, kUnreadable, kVanished, kOtherDrive };

rlim_t OpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return rlim_t{1} << 20;
  return limit.rlim_cur;
}

// As many workers as asked (0: one per processor, 2 to 8), fewer when the open-file limit has
// no room for their descriptors and one held folder each.
unsigned ThreadCount(unsigned asked, rlim_t limit) {
  const unsigned wanted = asked != 0 ? asked : std::clamp(std::thread::hardware_concurrency(), 2U, kMostThreads);
  const rlim_t room = limit > kReservedDescriptors ? (limit - kReservedDescriptors) / (kDescriptorsPerWorker + 1) : 0;
  return static_cast<unsigned>(std::max<rlim_t>(1, std::min<rlim_t>(wanted, room)));
}

std::size_t HeldBudget(std::size_t asked, unsigned threads, rlim_t limit) {
  if (asked != 0) return asked;
  const rlim_t used = kReservedDescriptors + threads * kDescriptorsPerWorker;
  return limit > used ? static_cast<std::size_t>(std::min<rlim_t>(limit - used, kMostHeldFolders)) : 1;
}

}  // namespace

struct TreeScan::Folder {
  UsageTotals self;  // the folder's own allocation (files stays 0)
  UsageTotals own;   // the files directly inside
  std::uint64_t inode = 0;
  std::size_t name = 0;
  std::uint32_t parent = kNoFolder;
  std::uint32_t firstChild = 0;
  std::uint32_t childCount = 0;
  std::uint32_t firstLarge = 0;
  std::uint32_t largeCount = 0;
  std::uint32_t pending = 0;  // subfolders not read yet; the descriptor is held for them if there is room
  int fd = -1;
  std::uint16_t opening = 0;  // workers opening a folder below from this one's descriptor
  std::uint16_t nameLength = 0;
  FolderState state = FolderState::kWaiting;
};

struct TreeScan::LargeFile {
  UsageTotals totals;
  std::size_t name = 0;
  std::uint16_t nameLength = 0;
};

struct TreeScan::Sum {
  UsageTotals totals;
  std::uint32_t unreadable = 0;
  std::uint32_t unfinished = 0;
};

// One worker's state, on a cache line of its own: the calls it has finished (the stall check
// watches them) and the folder it is reading.
struct alignas(64) TreeScan::Worker {
  std::atomic<std::uint64_t> calls{0};
  std::atomic<std::uint32_t> folder{kNoFolder};
  std::vector<char> buffer = std::vector<char>(kReadBufferBytes);
  std::unique_ptr<ReadResult> result;
  std::string path;  // the way down to a folder opened again
  // The stall check's last look.
  std::uint64_t seenCalls = 0;
  std::uint32_t seenFolder = kNoFolder;
  Clock::time_point seenAt;
};

// A folder on the way from a held ancestor down to the parent of the folder to read.
struct TreeScan::Step {
  std::uint32_t index = 0;
  std::uint64_t inode = 0;
  std::string name;
};

struct TreeScan::WorkItem {
  std::uint32_t index = 0;
  std::uint32_t parent = kNoFolder;
  std::uint32_t base = kNoFolder;  // the held ancestor opened from (the parent when it is held)
  int baseFd = -1;
  std::uint64_t inode = 0;
  std::string name;
  std::vector<Step> chain;                              // from below base down to the parent
  std::vector<std::pair<std::uint32_t, int>> reopened;  // the last folders of the chain opened
};

// What reading one folder found, kept by the worker between folders to reuse its memory.
struct TreeScan::ReadResult {
  struct Named {
    UsageTotals totals;
    std::uint64_t inode = 0;
    std::size_t name = 0;
    std::uint16_t nameLength = 0;
    bool otherDrive = false;
  };
  int error = 0;
  int entryError = 0;  // an entry that could not be looked at (a folder readable but not searchable)
  UsageTotals self;
  UsageTotals own;
  std::vector<Named> folders;
  std::vector<Named> largeFiles;
  std::string names;

  void Clear() {
    error = entryError = 0;
    self = own = {};
    folders.clear();
    largeFiles.clear();
    names.clear();
  }
  Named& Add(std::vector<Named>& list, std::string_view name) {
    Named& added = list.emplace_back();
    added.name = names.size();
    added.nameLength = static_cast<std::uint16_t>(name.size());
    names.append(name);
    return added;
  }
};

TreeScan::TreeScan(Options options)
    : root_(std::move(options.root)),
      largeFileBytes_(options.largeFileBytes),
      started_(Clock::now()),
      ended_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  folders_.emplace_back();
  stack_.push_back(kRootId);
  const rlim_t limit = OpenFileLimit();
  const unsigned count = ThreadCount(options.threads, limit);
  heldBudget_ = HeldBudget(options.heldFolders, count, limit);
  held_.reserve(heldBudget_);
  for (unsigned i = 0; i < count; ++i) {
    workers_.push_back(std::make_unique<Worker>());
    workers_.back()->result = std::make_unique<ReadResult>();
  }
  for (auto& worker : workers_) threads_.emplace_back([this, &worker] { Work(*worker); });
}

TreeScan::~TreeScan() {
  Stop();
  for (auto& thread : threads_) thread.join();
  for (Folder& folder : folders_)
    if (folder.fd >= 0) ::close(folder.fd);
}

void TreeScan::Stop() {
  stop_.store(true);
  std::lock_guard lock(mutex_);
  EndAs(ScanProgress::State::kStopped);
  workCame_.notify_all();
}

void TreeScan::EndAs(ScanProgress::State state) {
  if (progress_.state != ScanProgress::State::kRunning) return;
  progress_.state = state;
  progress_.elapsedMilliseconds = ElapsedMilliseconds();
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(ended_.get(), &one, sizeof one);
}

std::uint64_t TreeScan::ElapsedMilliseconds() const {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count());
}

ScanProgress TreeScan::Progress() const {
  std::lock_guard lock(mutex_);
  ScanProgress progress = progress_;
  if (progress.Running()) progress.elapsedMilliseconds = ElapsedMilliseconds();
  return progress;
}

void TreeScan::Work(Worker& worker) {
  WorkItem item;
  while (TakeWork(worker, item)) {
    worker.folder.store(item.index, std::memory_order_relaxed);
    ReadResult& result = *worker.result;
    result.Clear();
    int fd = -1;
    if (item.index == kRootId) {
      OpenRoot(worker, result, fd);
    } else if (const int parentFd = OpenParent(worker, item, result); parentFd >= 0) {
      fd = OpenSubfolder(parentFd, item.name.c_str());
      if (fd < 0) result.error = errno;
      worker.calls.fetch_add(1, std::memory_order_relaxed);
    }
    if (fd >= 0) ReadFolder(worker, fd, item, result);
    worker.folder.store(kNoFolder, std::memory_order_relaxed);
    Store(item, result, fd);
  }
}

bool TreeScan::TakeWork(Worker& worker, WorkItem& item) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop_.load(std::memory_order_relaxed)) return false;
    if (!stack_.empty()) {
      item.index = stack_.back();
      stack_.pop_back();
      const Folder& folder = folders_[item.index];
      item.parent = folder.parent;
      item.inode = folder.inode;
      item.name.assign(names_, folder.name, folder.nameLength);
      ChainToHeldAncestor(item);
      worker.folder.store(item.index, std::memory_order_relaxed);
      ++busy_;
      return true;
    }
    if (busy_ == 0) return false;
    workCame_.wait(lock);
  }
}

// Finds the nearest ancestor holding its descriptor (kept open for this worker until the folder is
// stored) and the folders from there down to the parent.
void TreeScan::ChainToHeldAncestor(WorkItem& item) {
  item.chain.clear();
  item.base = kNoFolder;
  item.baseFd = -1;
  if (item.index == kRootId) return;
  std::uint32_t at = item.parent;
  while (at != kNoFolder && folders_[at].fd < 0) {
    const Folder& folder = folders_[at];
    item.chain.push_back(
        {at, at == kRootId ? rootInode_ : folder.inode, names_.substr(folder.name, folder.nameLength)});
    at = folder.parent;
  }
  std::reverse(item.chain.begin(), item.chain.end());
  if (at == kNoFolder) return;
  item.base = at;
  item.baseFd = folders_[at].fd;
  ++folders_[at].opening;
}

// The parent's descriptor: the held one, or opened again down from the nearest held ancestor, as
// many folders at a time as one path holds. -1 with the error in the result when a folder on the
// way is gone or not the one seen.
int TreeScan::OpenParent(Worker& worker, WorkItem& item, ReadResult& result) {
  int at = item.baseFd;
  std::string& path = worker.path;
  path.clear();
  for (std::size_t i = 0; i < item.chain.size(); ++i) {
    const Step& step = item.chain[i];
    if (step.index != kRootId) {
      if (!path.empty()) path.push_back('/');
      path.append(step.name);
    }
    const bool last = i + 1 == item.chain.size();
    if (!last && step.index != kRootId && CanOpenBelow() &&
        path.size() + item.chain[i + 1].name.size() < kMostPathBytes)
      continue;
    const int next = OpenStep(worker, at, step, path);
    path.clear();
    if (next < 0) {
      result.error = errno;
      return -1;
    }
    item.reopened.emplace_back(step.index, next);
    if (item.reopened.size() > kKeptPerWalk) {
      ::close(item.reopened.front().second);
      item.reopened.erase(item.reopened.begin());
    }
    at = next;
  }
  return at;
}

// Opens the folder of the step by the path from an open folder and checks it is the one seen.
int TreeScan::OpenStep(Worker& worker, int from, const Step& step, const std::string& path) {
  int fd = -1;
  if (step.index == kRootId)
    fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  else
    fd = path.find('/') == std::string::npos ? OpenSubfolder(from, path.c_str()) : OpenBelow(from, path.c_str());
  worker.calls.fetch_add(1, std::memory_order_relaxed);
  if (fd < 0) return -1;
  EntryFacts facts;
  const int error = ReadOpenFolderFacts(fd, facts);
  worker.calls.fetch_add(1, std::memory_order_relaxed);
  const bool onDrive = step.index == kRootId ? facts.device == rootDevice_ : !IsOtherDrive(facts);
  if (error == 0 && facts.inode == step.inode && onDrive) return fd;
  ::close(fd);
  errno = error != 0 ? error : ENOENT;
  return -1;
}

void TreeScan::OpenRoot(Worker& worker, ReadResult& result, int& fd) {
  fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  worker.calls.fetch_add(1, std::memory_order_relaxed);
  EntryFacts facts;
  if (fd < 0 || (result.error = ReadOpenFolderFacts(fd, facts)) != 0) {
    if (fd < 0) result.error = errno;
    if (fd >= 0) ::close(fd);
    fd = -1;
    return;
  }
  rootDevice_ = facts.device;  // written before any other folder is taken
  rootMountId_ = facts.mountId;
  rootInode_ = facts.inode;
  result.self = {facts.bytes, facts.apparentBytes, 0};
  struct statvfs drive {};
  if (largeFileBytes_ == 0) {
    const std::uint64_t used =
        fstatvfs(fd, &drive) == 0 ? std::uint64_t{drive.f_blocks - drive.f_bfree} * drive.f_frsize : 0;
    largeFileBytes_ = std::max(kLeastLargeFileBytes, used / kLargeFileShareOfUsed);
  }
  worker.calls.fetch_add(1, std::memory_order_relaxed);
}

void TreeScan::ReadFolder(Worker& worker, int fd, const WorkItem& item, ReadResult& result) {
  if (item.index != kRootId) {
    // The folder opened is the one seen in its parent, not one put there or mounted since.
    EntryFacts facts;
    result.error = ReadOpenFolderFacts(fd, facts);
    worker.calls.fetch_add(1, std::memory_order_relaxed);
    if (result.error == 0 && (facts.inode != item.inode || IsOtherDrive(facts))) result.error = ENOENT;
    if (result.error != 0) return;
  }
  FolderEntries entries(fd, worker.buffer);
  unsigned sinceStopCheck = 0;
  for (std::string_view name = entries.Next(); !name.empty(); name = entries.Next()) {
    AddEntry(worker, fd, name, result);
    if (++sinceStopCheck == 256) {
      sinceStopCheck = 0;
      if (stop_.load(std::memory_order_relaxed)) return;
    }
  }
  worker.calls.fetch_add(1, std::memory_order_relaxed);
  if (entries.error() != 0) result.error = entries.error();
}

bool TreeScan::IsOtherDrive(const EntryFacts& facts) const {
  return facts.device != rootDevice_ || facts.mountRoot || (rootMountId_ != 0 && facts.mountId != rootMountId_);
}

void TreeScan::AddEntry(Worker& worker, int folderFd, std::string_view name, ReadResult& result) {
  EntryFacts facts;
  const int error = ReadEntryFacts(folderFd, name.data(), facts);
  worker.calls.fetch_add(1, std::memory_order_relaxed);
  if (error == ENOENT) return;  // gone since the folder was read
  if (error != 0) {
    result.entryError = error;
    return;
  }
  if (IsOtherDrive(facts)) {
    result.Add(result.folders, name).otherDrive = true;
    return;
  }
  const UsageTotals totals{facts.bytes, facts.apparentBytes, 0};
  if (facts.type == EntryFacts::Type::kFolder) {
    ReadResult::Named& folder = result.Add(result.folders, name);
    folder.totals = totals;
    folder.inode = facts.inode;
    return;
  }
  if (facts.links > 1 && !FirstSighting(facts.inode)) return;
  result.own += {facts.bytes, facts.apparentBytes, 1};
  if (facts.bytes >= largeFileBytes_)
    result.Add(result.largeFiles, name).totals = {facts.bytes, facts.apparentBytes, 1};
}

bool TreeScan::FirstSighting(std::uint64_t inode) {
  std::lock_guard lock(linksMutex_);
  return linkedInodes_.insert(inode).second;
}

void TreeScan::Store(WorkItem& item, ReadResult& result, int fd) {
  std::lock_guard lock(mutex_);
  const std::uint32_t index = item.index;
  if (item.base != kNoFolder) --folders_[item.base].opening;
  for (const auto& [folder, reopened] : item.reopened) HoldOrClose(folder, reopened);
  item.reopened.clear();
  if (index == kRootId) {
    folders_[index].self = result.self;
    folders_[index].inode = rootInode_;
  }
  progress_.totals += folders_[index].self;
  if (result.error == 0 && result.entryError != 0) result.error = result.entryError;
  if (fd < 0 || result.error != 0) {
    const bool vanished = index != kRootId && (result.error == ENOENT || result.error == ENOTDIR);
    folders_[index].state = vanished ? FolderState::kVanished : FolderState::kUnreadable;
    if (!vanished) ++progress_.unreadableFolders;
    if (index == kRootId) {
      progress_.rootError = result.error;
      if (fd < 0) EndAs(ScanProgress::State::kRootFailed);
    }
  }
  if (fd >= 0) StoreEntries(index, result, fd);
  if (index != kRootId) ReleaseParent(item.parent);
  if (item.base != kNoFolder) CloseIfDone(item.base);
  --busy_;
  if (!stack_.empty()) {
    workCame_.notify_all();
  } else if (busy_ == 0) {
    if (!stop_.load()) EndAs(ScanProgress::State::kComplete);
    workCame_.notify_all();
  }
}

void TreeScan::StoreEntries(std::uint32_t index, const ReadResult& result, int fd) {
  ++progress_.folders;
  progress_.totals += result.own;
  const auto firstLarge = static_cast<std::uint32_t>(largeFiles_.size());
  std::uint32_t largeCount = 0;
  for (const auto& large : result.largeFiles) {
    if (largeFiles_.size() >= kMostLargeFiles) break;
    largeFiles_.push_back({large.totals, names_.size(), large.nameLength});
    names_.append(result.names, large.name, large.nameLength);
    ++largeCount;
  }
  const auto firstChild = static_cast<std::uint32_t>(folders_.size());
  std::uint32_t pending = 0;
  for (const auto& child : result.folders) {
    Folder& added = folders_.emplace_back();
    added.parent = index;
    added.inode = child.inode;
    added.self = child.totals;
    added.name = names_.size();
    added.nameLength = child.nameLength;
    names_.append(result.names, child.name, child.nameLength);
    if (child.otherDrive) {
      added.state = FolderState::kOtherDrive;
      ++progress_.otherDrives;
    } else {
      stack_.push_back(firstChild + static_cast<std::uint32_t>(&child - result.folders.data()));
      ++pending;
    }
  }
  Folder& folder = folders_[index];
  if (folder.state == FolderState::kWaiting) folder.state = FolderState::kRead;
  folder.own = result.own;
  folder.firstLarge = firstLarge;
  folder.largeCount = largeCount;
  folder.firstChild = firstChild;
  folder.childCount = static_cast<std::uint32_t>(result.folders.size());
  folder.pending = pending;
  if (pending > 0 && !stop_.load(std::memory_order_relaxed)) {
    HoldOrClose(index, fd);
  } else {
    folder.pending = 0;
    ::close(fd);
  }
}

// Keeps a folder's descriptor for the subfolders still to read, when there is room among the held.
void TreeScan::HoldOrClose(std::uint32_t index, int fd) {
  Folder& folder = folders_[index];
  if (folder.fd < 0 && folder.pending > 0 && !stop_.load(std::memory_order_relaxed) && MakeRoomToHold()) {
    folder.fd = fd;
    held_.push_back(index);
  } else {
    ::close(fd);
  }
}

// The oldest held folder no worker opens from gives way; the newest are the nearest to the work.
bool TreeScan::MakeRoomToHold() {
  if (held_.size() < heldBudget_) return true;
  const auto idle =
      std::find_if(held_.begin(), held_.end(), [this](std::uint32_t at) { return folders_[at].opening == 0; });
  if (idle == held_.end()) return false;
  ::close(folders_[*idle].fd);
  folders_[*idle].fd = -1;
  held_.erase(idle);
  return true;
}

void TreeScan::CloseIfDone(std::uint32_t index) {
  Folder& folder = folders_[index];
  if (folder.fd < 0 || folder.pending > 0 || folder.opening > 0) return;
  ::close(folder.fd);
  folder.fd = -1;
  std::erase(held_, index);
}

void TreeScan::ReleaseParent(std::uint32_t parent) {
  Folder& folder = folders_[parent];
  if (folder.pending > 0) --folder.pending;
  CloseIfDone(parent);
}

std::optional<std::uint32_t> TreeScan::FindStall(std::chrono::milliseconds limit) {
  const auto now = Clock::now();
  for (auto& worker : workers_) {
    const std::uint32_t folder = worker->folder.load(std::memory_order_relaxed);
    const std::uint64_t calls = worker->calls.load(std::memory_order_relaxed);
    if (folder == kNoFolder || folder != worker->seenFolder || calls != worker->seenCalls) {
      worker->seenFolder = folder;
      worker->seenCalls = calls;
      worker->seenAt = now;
      continue;
    }
    if (now - worker->seenAt < limit) continue;
    stop_.store(true);
    std::lock_guard lock(mutex_);
    EndAs(ScanProgress::State::kStalled);
    workCame_.notify_all();
    return folder;
  }
  return std::nullopt;
}

void TreeScan::TakeSnapshot() {
  std::lock_guard lock(mutex_);
  sums_.resize(folders_.size());
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    const Folder& folder = folders_[i];
    Sum& sum = sums_[i];
    sum = {};
    if (folder.state == FolderState::kOtherDrive) continue;
    sum.totals = folder.self;
    sum.totals += folder.own;
    sum.unreadable = folder.state == FolderState::kUnreadable ? 1 : 0;
    sum.unfinished = folder.state == FolderState::kWaiting ? 1 : 0;
  }
  // A folder's record always comes after its parent's, so one pass from the end adds up the tree.
  for (std::size_t i = folders_.size(); i-- > 1;) {
    Sum& parent = sums_[folders_[i].parent];
    parent.totals += sums_[i].totals;
    parent.unreadable += sums_[i].unreadable;
    parent.unfinished += sums_[i].unfinished;
  }
}

std::string_view TreeScan::NameOf(std::size_t offset, std::size_t length) const {
  return std::string_view(names_).substr(offset, length);
}

UsageEntry TreeScan::FolderEntry(std::uint32_t index) const {
  const Folder& folder = folders_[index];
  UsageEntry entry;
  entry.kind = folder.state == FolderState::kOtherDrive ? UsageEntryKind::kOtherDrive : UsageEntryKind::kFolder;
  entry.id = index;
  entry.name = NameOf(folder.name, folder.nameLength);
  Sum sum;
  if (index < sums_.size()) {
    sum = sums_[index];
  } else if (folder.state != FolderState::kOtherDrive) {
    sum.totals = folder.self;
    sum.unfinished = 1;
  }
  entry.totals = sum.totals;
  if (sum.unreadable > 0) entry.flags |= kUnreadable;
  if (sum.unfinished > 0) entry.flags |= kUnfinished;
  if (folder.childCount > 0 || folder.own.files > 0 || folder.state == FolderState::kWaiting)
    entry.flags |= kHasEntries;
  if (entry.kind == UsageEntryKind::kOtherDrive) entry.flags = 0;
  return entry;
}

UsageEntry TreeScan::RootEntry() const {
  std::lock_guard lock(mutex_);
  UsageEntry entry = FolderEntry(kRootId);
  entry.name = root_;
  return entry;
}

// Listings are made from small candidates, and only the entries sent are built whole, so that a
// folder of a million folders costs little each time it is listed.
std::vector<UsageEntry> TreeScan::Listing(std::uint32_t index, std::size_t from, std::size_t limit,
                                          std::size_t nameBytes) const {
  struct Candidate {
    UsageTotals totals;
    std::uint32_t at = 0;
    UsageEntryKind kind = UsageEntryKind::kFolder;
  };
  std::vector<UsageEntry> entries;
  std::lock_guard lock(mutex_);
  if (index >= folders_.size()) return entries;
  const Folder& folder = folders_[index];
  std::vector<Candidate> candidates;
  candidates.reserve(folder.childCount + folder.largeCount + 1);
  for (std::uint32_t child = folder.firstChild; child < folder.firstChild + folder.childCount; ++child)
    candidates.push_back({child < sums_.size() ? sums_[child].totals : folders_[child].self, child});
  UsageTotals smaller = folder.own;
  for (std::uint32_t i = folder.firstLarge; i < folder.firstLarge + folder.largeCount; ++i) {
    candidates.push_back({largeFiles_[i].totals, i, UsageEntryKind::kFile});
    smaller -= largeFiles_[i].totals;
  }
  if (smaller.files > 0) candidates.push_back({smaller, 0, UsageEntryKind::kSmallerFiles});
  if (from >= candidates.size()) return entries;
  const auto nameOf = [this](const Candidate& candidate) -> std::string_view {
    if (candidate.kind == UsageEntryKind::kFolder)
      return NameOf(folders_[candidate.at].name, folders_[candidate.at].nameLength);
    if (candidate.kind == UsageEntryKind::kFile)
      return NameOf(largeFiles_[candidate.at].name, largeFiles_[candidate.at].nameLength);
    return {};
  };
  const auto larger = [&](const Candidate& a, const Candidate& b) {
    if (a.totals.bytes != b.totals.bytes) return a.totals.bytes > b.totals.bytes;
    return nameOf(a) < nameOf(b);
  };
  const std::size_t end = std::min(candidates.size(), from + std::max<std::size_t>(limit, 1));
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(end), candidates.end(),
                    larger);
  std::size_t at = from;
  for (std::size_t bytes = 0; at < end; ++at) {
    const Candidate& candidate = candidates[at];
    bytes += nameOf(candidate).size();
    if (bytes > nameBytes && at > from) break;
    if (candidate.kind == UsageEntryKind::kFolder)
      entries.push_back(FolderEntry(candidate.at));
    else
      entries.push_back(
          {candidate.kind, 0, GroupedUnder(candidate.kind), candidate.totals, std::string(nameOf(candidate))});
  }
  if (at < candidates.size()) {
    UsageEntry more{UsageEntryKind::kMore, 0, static_cast<std::uint32_t>(candidates.size() - at), {}, {}};
    for (std::size_t i = at; i < candidates.size(); ++i) more.totals += candidates[i].totals;
    entries.push_back(std::move(more));
  }
  return entries;
}

std::uint32_t TreeScan::GroupedUnder(UsageEntryKind kind) const {
  if (kind != UsageEntryKind::kSmallerFiles) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(largeFileBytes_ / 1024, UINT32_MAX));
}

std::string TreeScan::PathOf(std::uint32_t index) const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint32_t> chain;
  for (std::uint32_t at = index; at != kRootId && at < folders_.size(); at = folders_[at].parent) chain.push_back(at);
  std::string path = root_;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(NameOf(folders_[*it].name, folders_[*it].nameLength));
  }
  return path;
}

}  // namespace quarvelin
