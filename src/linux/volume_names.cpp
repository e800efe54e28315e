#include "linux/volume_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <memory>
#include <utility>

namespace quarvelin {
namespace {

struct DirDeleter {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Links made, removed or renamed in a folder, and the folder itself removed or renamed.
constexpr std::uint32_t kFolderChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The block devices the folder's links point to, by device number, with the links' decoded names.
NamesByDevice ReadLinks(const std::string& path) {
  NamesByDevice names;
  const std::unique_ptr<DIR, DirDeleter> dir(opendir(path.c_str()));
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat device {};
    if (fstatat(dirfd(dir.get()), entry->d_name, &device, 0) != 0 || !S_ISBLK(device.st_mode)) continue;
    names.emplace(device.st_rdev, DecodeUdevName(name));
  }
  return names;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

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

UdevVolumeNames::UdevVolumeNames(std::string diskFolder)
    : diskFolder_(std::move(diskFolder)), changes_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  labels_.path = diskFolder_ + "/by-label";
  uuids_.path = diskFolder_ + "/by-uuid";
}

void UdevVolumeNames::Refresh() {
  const Change change = LookForChange();
  if (change == Change::kNone) return;
  const bool changeSeen = change == Change::kSeen;
  const bool labelsChanged = RefreshFolder(labels_, changeSeen);
  const bool uuidsChanged = RefreshFolder(uuids_, changeSeen);
  if (labelsChanged || uuidsChanged) ++generation_;
}

// kNone only when the watches report nothing since the last look; kUnknown when nothing watches
// (no inotify, or no disk folder's parent), so the folders' times have to tell.
UdevVolumeNames::Change UdevVolumeNames::LookForChange() {
  if (!changes_) return Change::kUnknown;
  if (!watching_) {
    watching_ = WatchFolders();
    if (!watching_) changes_ = UniqueFd();  // the folders' times tell from now on
    return watching_ ? Change::kSeen : Change::kUnknown;
  }
  alignas(inotify_event) std::array<char, 4096> events;
  bool seen = false;
  for (;;) {
    const ssize_t got = read(changes_.get(), events.data(), events.size());
    if (got > 0) {
      seen = true;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // drained (EAGAIN)
    }
  }
  // A folder made or replaced since gets its watch now, before it is read.
  if (seen) WatchFolders();
  return seen ? Change::kSeen : Change::kNone;
}

// Watches whatever of the folders exists; the parent's watch notices a disk folder made later,
// the disk folder's notices the name folders. False when not even the parent can be watched.
bool UdevVolumeNames::WatchFolders() {
  const bool parent = inotify_add_watch(changes_.get(), ParentOf(diskFolder_).c_str(), kFolderChanges) >= 0;
  for (const std::string* path : {&diskFolder_, &labels_.path, &uuids_.path})
    inotify_add_watch(changes_.get(), path->c_str(), kFolderChanges);
  return parent;
}

const std::string* UdevVolumeNames::Find(const Folder& folder, dev_t device) {
  const auto found = folder.names.find(device);
  return found == folder.names.end() ? nullptr : &found->second;
}

// Re-reads the folder when a change was seen in it or when its inode or time of change differ from
// the last read.
bool UdevVolumeNames::RefreshFolder(Folder& folder, bool changeSeen) {
  struct stat status {};
  const bool present = stat(folder.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  if (!present) {
    const bool changed = folder.present;
    folder.present = false;
    folder.names.clear();
    return changed;
  }
  if (!changeSeen && folder.present && folder.inode == status.st_ino &&
      folder.modified.tv_sec == status.st_mtim.tv_sec && folder.modified.tv_nsec == status.st_mtim.tv_nsec)
    return false;
  const bool wasPresent = std::exchange(folder.present, true);
  folder.inode = status.st_ino;
  folder.modified = status.st_mtim;
  NamesByDevice names = ReadLinks(folder.path);
  if (wasPresent && names == folder.names) return false;
  folder.names = std::move(names);
  return true;
}

}  // namespace quarvelin
