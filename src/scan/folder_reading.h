#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quarvelin {

// What one entry of a folder is, from a single statx call made without following a symbolic link
// and without triggering an automount.
struct EntryFacts {
  enum class Type : std::uint8_t { kFolder, kOther };
  Type type = Type::kOther;
  bool mountRoot = false;  // the root of a mount (also a bind mount of the same file system)
  std::uint64_t mountId = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t links = 1;
  std::uint64_t bytes = 0;  // allocated
  std::uint64_t apparentBytes = 0;
};

// statx of the named entry of a folder; 0 or the errno. Never opens the entry, so a FIFO or a
// device is never opened.
int ReadEntryFacts(int folderFd, const char* name, EntryFacts& facts);
// The same of an open folder itself.
int ReadOpenFolderFacts(int folderFd, EntryFacts& facts);

// Opens a folder below an open folder for reading its entries: no symbolic link followed, no
// terminal taken. -1 with errno on failure.
int OpenSubfolder(int folderFd, const char* name);

// Opens a folder some levels below an open folder by its relative path ("a/b/c") in one call,
// staying on the mount and following no symbolic link on the way. False when the system cannot
// (a kernel before 5.6); callers then go one folder at a time. -1 with errno on failure.
bool CanOpenBelow();
int OpenBelow(int folderFd, const char* path);

// Reads an open folder's entries in large chunks (getdents64) into a buffer of the caller's.
class FolderEntries {
 public:
  FolderEntries(int folderFd, std::span<char> buffer) : fd_(folderFd), buffer_(buffer) {}
  // The next entry's name ("." and ".." skipped), or an empty view at the end. error() tells
  // whether the end came from a failure.
  std::string_view Next();
  int error() const { return error_; }

 private:
  bool Fill();

  int fd_;
  std::span<char> buffer_;
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  int error_ = 0;
};

}  // namespace quarvelin
