/*
 * Holds in memory the labels and UUIDs that the links under by-label and by-uuid give to block
 * devices, keyed by the device number each link leads to. Refresh compares both folders with their
 * last read, reads again those that changed and steps generation_ once if either did. Find then
 * answers from the names read, without touching the disk. The free functions turn a UUID or a file
 * system id into a 32-bit number and undo the escapes in link names.
 */
#include "platform/linux/volume_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <utility>

namespace quarvelin {
namespace {

struct DirDeleter {
  void operator()(DIR* dir) const { closedir(dir); }
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Skips characters that are not hex digits and builds the number from at most eight that are.
// Sixteen digits without a dash give the last eight, so "0123456789ABCDEF" becomes 0x89ABCDEF;
// other forms give the first eight, so "1234-ABCD" becomes 0x1234ABCD. Text without a hex digit
// gives nullopt.
std::optional<std::uint32_t> SerialFromUuid(std::string_view uuid) {
  std::string_view digits;
  std::string hex;
  hex.reserve(uuid.size());
  for (const char c : uuid)
    if (HexValue(c) >= 0) hex.push_back(c);
  if (hex.empty()) return std::nullopt;
  const bool ntfsSerial = hex.size() == 16 && uuid.find('-') == std::string_view::npos;
  digits = ntfsSerial ? std::string_view(hex).substr(8) : std::string_view(hex).substr(0, 8);
  std::uint32_t serial = 0;
  for (const char c : digits) serial = (serial << 4) | static_cast<std::uint32_t>(HexValue(c));
  return serial;
}

std::uint32_t FoldFileSystemId(std::uint64_t id) { return static_cast<std::uint32_t>(id ^ (id >> 32)); }

// Turns each complete \xHH into its byte, so "My\x20Disk" becomes "My Disk". An escape that is cut
// short or has bad digits is copied as it stands.
std::string DecodeUdevName(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexValue(name[i + 2]) >= 0 &&
        HexValue(name[i + 3]) >= 0) {
      text.push_back(static_cast<char>(HexValue(name[i + 2]) * 16 + HexValue(name[i + 3])));
      i += 3;
    } else {
      text.push_back(name[i]);
    }
  }
  return text;
}

UdevVolumeNames::UdevVolumeNames(std::string diskFolder) {
  labels_.path = diskFolder + "/by-label";
  uuids_.path = diskFolder + "/by-uuid";
}

void UdevVolumeNames::Refresh() {
  // Both calls run before the test; inside the || a change of labels would skip the UUID folder.
  const bool labelsChanged = RefreshFolder(labels_);
  const bool uuidsChanged = RefreshFolder(uuids_);
  if (labelsChanged || uuidsChanged) ++generation_;
}

// The pointer leads into the folder's names, which a re-read clears, so it must not be kept across
// Refresh.
const std::string* UdevVolumeNames::Find(const Folder& folder, dev_t device) {
  const auto found = folder.names.find(device);
  return found == folder.names.end() ? nullptr : &found->second;
}

// Re-reads the folder when its inode or time of change differ from the last read.
bool UdevVolumeNames::RefreshFolder(Folder& folder) {
  struct stat status {};
  const bool present = stat(folder.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  if (!present) {
    // A vanished folder counts as a change once; later calls find present already false.
    const bool changed = folder.present;
    folder.present = false;
    folder.names.clear();
    return changed;
  }
  if (folder.present && folder.inode == status.st_ino && folder.modified.tv_sec == status.st_mtim.tv_sec &&
      folder.modified.tv_nsec == status.st_mtim.tv_nsec)
    return false;
  folder.present = true;
  folder.inode = status.st_ino;
  folder.modified = status.st_mtim;
  folder.names.clear();
  const std::unique_ptr<DIR, DirDeleter> dir(opendir(folder.path.c_str()));
  if (!dir) return true;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat device {};
    // Flags of 0 make fstatat follow the link, so st_rdev is that of the device itself. Dangling
    // links and links to anything but a block device are passed over.
    if (fstatat(dirfd(dir.get()), entry->d_name, &device, 0) != 0 || !S_ISBLK(device.st_mode)) continue;
    folder.names.emplace(device.st_rdev, DecodeUdevName(name));
  }
  return true;
}

}  // namespace quarvelin
