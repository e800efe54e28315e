#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarvelin {

// Sizes of a folder, a file or a group of files: the size on disk (allocated blocks, a hard-linked
// file counted once), the bytes in the files, and how many files (not folders) they are.
struct UsageTotals {
  std::uint64_t bytes = 0;
  std::uint64_t apparentBytes = 0;
  std::uint64_t files = 0;

  UsageTotals& operator+=(const UsageTotals& other) {
    bytes += other.bytes;
    apparentBytes += other.apparentBytes;
    files += other.files;
    return *this;
  }
  UsageTotals& operator-=(const UsageTotals& other) {
    bytes -= other.bytes;
    apparentBytes -= other.apparentBytes;
    files -= other.files;
    return *this;
  }
  bool operator==(const UsageTotals&) const = default;
};

// What one row of the tree is.
enum class UsageEntryKind : std::uint8_t {
  kFolder = 1,        // a folder of the drive; its id opens it
  kFile = 2,          // one large file
  kSmallerFiles = 3,  // the other files of the folder, together (name empty, id the size in KiB
                      // under which files are grouped)
  kMore = 4,          // the entries after a long listing, together (name empty, id their count)
  kOtherDrive = 5,    // another drive mounted here, not counted
};

enum UsageEntryFlag : std::uint8_t {
  kUnreadable = 1,  // the folder (or one below it) could not be read
  kUnfinished = 2,  // the scan has not read all of it yet
  kHasEntries = 4,  // a folder with something inside to show
};

// One row of a folder's listing. Names are the file system's bytes, not necessarily UTF-8.
struct UsageEntry {
  UsageEntryKind kind = UsageEntryKind::kFolder;
  std::uint8_t flags = 0;
  std::uint32_t id = 0;  // for folders
  UsageTotals totals;
  std::string name;
};

// How far a scan of a drive's folders has come.
struct ScanProgress {
  enum class State : std::uint8_t {
    kRunning = 0,
    kComplete = 1,      // every readable folder was read
    kStopped = 2,       // stopped on request
    kStalled = 3,       // a call on the drive did not come back; what was read before is kept
    kRootFailed = 4,    // the drive's folder itself could not be opened (rootError)
    kHelperFailed = 5,  // what runs the scan is broken (failure says how): nothing more comes
  };
  State state = State::kRunning;
  UsageTotals totals;
  std::uint64_t folders = 0;
  std::uint32_t unreadableFolders = 0;
  std::uint32_t otherDrives = 0;  // mounts inside the drive, left out
  int rootError = 0;              // errno of the drive's folder, when it could not be opened or read
  std::uint64_t elapsedMilliseconds = 0;
  std::string stalledPath;  // where the drive stopped answering
  std::string failure;      // kHelperFailed: "the scan helper /usr/libexec/... does not answer"

  bool Running() const { return state == State::kRunning; }
};

// A folder's listing as the scan last sent it: the folder itself (for the drive's folder; empty
// for others, whose row is in their parent's listing) and what is inside, largest first.
struct UsageListing {
  UsageEntry self;
  std::vector<UsageEntry> entries;
};

// One scan of a drive's folders, run outside the caller's process, so that a drive that stops
// answering never holds the caller. Nothing here waits for the scan.
class DriveUsageScan {
 public:
  // Ends the scan and whatever runs it.
  virtual ~DriveUsageScan() = default;
  // Readable when the scan has sent something (for an event loop); -1 when there is none.
  virtual int EventFd() const = 0;
  // Takes what the scan has sent, without waiting. False once the scan can tell nothing more
  // (its helper gone); Progress() then says how far it came.
  virtual bool Update() = 0;
  virtual const ScanProgress& Progress() const = 0;
  // Asks for a folder's listing (the drive's own folder is 0, a folder's id is in its entry) from
  // its entry at place from on, largest first (a long listing ends in an entry of kind kMore: the
  // entries from there on are the listing from the place of that entry). It comes with a later
  // Update and is asked again with every progress while the scan runs.
  virtual void Watch(std::uint32_t folder, std::uint32_t from = 0) = 0;
  virtual void Unwatch(std::uint32_t folder, std::uint32_t from = 0) = 0;
  // The last listing of a watched folder; nullptr until one came.
  virtual const UsageListing* Listing(std::uint32_t folder, std::uint32_t from = 0) const = 0;
  // Ends the reading; what was read stays to be listed.
  virtual void Stop() = 0;
};

// Starts scans of drives.
class DriveUsageScanner {
 public:
  virtual ~DriveUsageScanner() = default;
  // A scan of the drive mounted at the folder, or nullptr with the reason in failure.
  virtual std::unique_ptr<DriveUsageScan> Start(const std::string& mountPoint, std::string& failure) = 0;
};

}  // namespace quarvelin
