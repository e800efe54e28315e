/*
 * Walks folders through open descriptors: statx describes an entry or the open folder itself,
 * openat and openat2 go deeper, and getdents64 lists names. Both statx entry points share one
 * helper that repeats interrupted calls. FolderEntries hands out names from the caller's buffer
 * and refills it when the last record is used. Apart from that, the only state kept is a
 * process-wide flag that turns false once openat2 proves to be missing.
 */
#include "scan/folder_reading.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace quarvelin {
namespace {

#ifndef STATX_MNT_ID
constexpr unsigned kStatxMountId = 0x1000U;
#else
constexpr unsigned kStatxMountId = STATX_MNT_ID;
#endif
#ifndef STATX_ATTR_MOUNT_ROOT
constexpr std::uint64_t kAttributeMountRoot = 0x2000U;
#else
constexpr std::uint64_t kAttributeMountRoot = STATX_ATTR_MOUNT_ROOT;
#endif

constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_NLINK | STATX_SIZE | STATX_BLOCKS | kStatxMountId;

void TakeFacts(const struct statx& got, EntryFacts& facts) {
  facts.type = S_ISDIR(got.stx_mode) ? EntryFacts::Type::kFolder : EntryFacts::Type::kOther;
  facts.mountRoot =
      (got.stx_attributes_mask & kAttributeMountRoot) != 0 && (got.stx_attributes & kAttributeMountRoot) != 0;
  // The mask says which fields the kernel filled in; without a mount id the fact stays 0, meaning
  // unknown.
  facts.mountId = (got.stx_mask & kStatxMountId) != 0 ? got.stx_mnt_id : 0;
  // Major number in the upper half, minor in the lower: device 8:1 becomes 0x800000001.
  facts.device = (std::uint64_t{got.stx_dev_major} << 32) | got.stx_dev_minor;
  facts.inode = got.stx_ino;
  facts.links = got.stx_nlink;
  // stx_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks are
  // 4096 bytes.
  facts.bytes = got.stx_blocks * 512U;
  facts.apparentBytes = got.stx_size;
}

// Returns 0 or the errno; on failure the caller's facts are left untouched.
int Statx(int fd, const char* name, int flags, EntryFacts& facts) {
  struct statx got {};
  for (;;) {
    if (statx(fd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, kWanted, &got) == 0) break;
    if (errno != EINTR) return errno;
  }
  TakeFacts(got, facts);
  return 0;
}

// The kernel's record of one folder entry, as getdents64 writes it.
struct DirentHead {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
};
// The name starts right after the type byte, at 8 + 8 + 2 + 1 = 19. sizeof(DirentHead) would
// include padding and miss its first characters.
constexpr std::size_t kNameOffset = offsetof(DirentHead, type) + 1;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

int ReadEntryFacts(int folderFd, const char* name, EntryFacts& facts) { return Statx(folderFd, name, 0, facts); }

int ReadOpenFolderFacts(int folderFd, EntryFacts& facts) { return Statx(folderFd, "", AT_EMPTY_PATH, facts); }

int OpenSubfolder(int folderFd, const char* name) {
  for (;;) {
    const int fd = openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

namespace {
std::atomic<bool> openBelowWorks{true};
}  // namespace

bool CanOpenBelow() { return openBelowWorks.load(std::memory_order_relaxed); }

int OpenBelow(int folderFd, const char* path) {
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV | RESOLVE_BENEATH;
  for (;;) {
    const long fd = syscall(SYS_openat2, folderFd, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // Only a missing system call clears the flag; a failure of one path leaves it set.
    if (errno == ENOSYS) openBelowWorks.store(false, std::memory_order_relaxed);
    if (errno != EINTR) return -1;
  }
}

bool FolderEntries::Fill() {
  for (;;) {
    const long got = syscall(SYS_getdents64, fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      filled_ = static_cast<std::size_t>(got);
      at_ = 0;
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = errno;
    return false;
  }
}

// The view points into the caller's buffer, so a later call that refills it overwrites the name.
std::string_view FolderEntries::Next() {
  for (;;) {
    if (at_ >= filled_ && !Fill()) return {};
    const char* record = buffer_.data() + at_;
    unsigned short length = 0;
    std::memcpy(&length, record + offsetof(DirentHead, length), sizeof length);
    at_ += length;
    const char* name = record + kNameOffset;
    if (!IsDotOrDotDot(name)) return std::string_view(name);
  }
}

}  // namespace quarvelin
