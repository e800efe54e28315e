#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/unique_fd.h"

// Volume labels and UUIDs of block devices as udev names them, and the serial number made from them.
namespace quarvelin {

// The 32-bit serial of a UUID: all of a FAT or exFAT "XXXX-XXXX", the low 32 bits of the 64-bit
// NTFS serial (16 hexadecimal digits), else the first 32 bits. nullopt without hexadecimal digits.
std::optional<std::uint32_t> SerialFromUuid(std::string_view uuid);

// A file-system id (statvfs) folded to 32 bits.
std::uint32_t FoldFileSystemId(std::uint64_t id);

// Undoes udev's escapes in link names ("USB\x20DISK" -> "USB DISK").
std::string DecodeUdevName(std::string_view name);

using NamesByDevice = std::unordered_map<dev_t, std::string>;

// udev's /dev/disk/by-label and by-uuid links, indexed by device number. Reads the folders again
// only when they changed: inotify tells, so asking every second costs one read of its descriptor.
// Without inotify, the folders' inode and time of change are compared instead (two stat calls).
class UdevVolumeNames {
 public:
  explicit UdevVolumeNames(std::string diskFolder = "/dev/disk");

  // Re-reads a folder that changed; the generation counts the changes.
  void Refresh();
  unsigned Generation() const { return generation_; }
  const std::string* LabelOf(dev_t device) const { return Find(labels_, device); }
  const std::string* UuidOf(dev_t device) const { return Find(uuids_, device); }

 private:
  struct Folder {
    std::string path;
    bool present = false;
    ino_t inode = 0;
    timespec modified{};
    NamesByDevice names;
  };
  enum class Change { kNone, kSeen, kUnknown };
  static const std::string* Find(const Folder& folder, dev_t device);
  Change LookForChange();
  bool WatchFolders();
  bool RefreshFolder(Folder& folder, bool changeSeen);

  std::string diskFolder_;
  UniqueFd changes_;       // inotify: the disk folder, its parent and the two name folders
  bool watching_ = false;  // the watches are in place since the last full look
  Folder labels_;
  Folder uuids_;
  unsigned generation_ = 0;
};

}  // namespace quarvelin
