#include "linux/drive_letters.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/drive_system.h"

namespace quarvelin {
namespace {

constexpr std::string_view kRoot = "/";
constexpr std::size_t kLettersAfterRoot = 23;  // D: to Z:

// Who gets letters first when they run short: 0 for what a user attached or shares, 1 for RAM disks.
int LetterRankOf(int kind) {
  switch (kind) {
    case kDriveFixed:
    case kDriveRemovable:
    case kDriveCdRom:
    case kDriveRemote:
      return 0;
    case kDriveRamDisk:
      return 1;
    default:
      return 2;
  }
}

// The root the process sees: the last mount on "/" covers any earlier one.
std::ptrdiff_t RootIndex(const std::vector<MountEntry>& entries) {
  for (std::size_t i = entries.size(); i-- > 0;)
    if (entries[i].target == kRoot) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

}  // namespace

std::uint64_t MountKeyOf(const MountEntry& mount) {
  const std::uint64_t pathHash = std::hash<std::string_view>{}(mount.target);
  return pathHash ^ (static_cast<std::uint64_t>(static_cast<unsigned>(mount.id)) * 0x9E3779B97F4A7C15ULL);
}

DriveMountLister::DriveMountLister(SystemFolders folders) : folders_(std::move(folders)) {}

void DriveMountLister::List(const std::vector<MountEntry>& entries, std::vector<std::size_t>& listed) {
  Classify(entries, listings_);
  listed.clear();
  const std::ptrdiff_t root = RootIndex(entries);
  if (root >= 0) listed.push_back(static_cast<std::size_t>(root));
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (listings_[i] == MountListing::kListed && static_cast<std::ptrdiff_t>(i) != root) listed.push_back(i);
  if (listed.size() - (root >= 0 ? 1 : 0) > kLettersAfterRoot) PutAttachedFirst(entries, listed);
}

void DriveMountLister::Classify(const std::vector<MountEntry>& entries, std::vector<MountListing>& listings) {
  const std::ptrdiff_t root = RootIndex(entries);
  listings.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    listings[i] = static_cast<std::ptrdiff_t>(i) == root ? MountListing::kListed : OwnListingOf(entries[i]);
  NoteLastMountsAt(entries, listings);
  devices_.clear();
  shares_.clear();
  sources_.clear();
  pools_.clear();
  // The root's device and pool are noted first, so that its bind mounts are seconds wherever they are.
  if (root >= 0) {
    IsSecondMountOfDevice(entries[static_cast<std::size_t>(root)]);
    IsSecondDatasetOfPool(entries[static_cast<std::size_t>(root)]);
  }
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (listings[i] == MountListing::kListed && static_cast<std::ptrdiff_t>(i) != root)
      listings[i] = TableListingOf(entries, i);
}

// For the mount points of the mounts listed so far: the last line mounted there. Only those few
// paths are kept, so a long table of plumbing costs one lookup per line and no allocation.
void DriveMountLister::NoteLastMountsAt(const std::vector<MountEntry>& entries,
                                        const std::vector<MountListing>& listings) {
  lastAtPath_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (listings[i] == MountListing::kListed) lastAtPath_[entries[i].target] = i;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (const auto last = lastAtPath_.find(entries[i].target); last != lastAtPath_.end() && last->second < i)
      last->second = i;
}

// The rules that look at the rest of the table; notes the mount's device and pool when it is listed.
MountListing DriveMountLister::TableListingOf(const std::vector<MountEntry>& entries, std::size_t index) {
  const MountEntry& mount = entries[index];
  if (lastAtPath_.at(mount.target) != index) return MountListing::kHiddenByLaterMount;
  if (IsSecondDatasetOfPool(mount)) return MountListing::kSecondDatasetOfPool;
  if (IsSecondMountOfDevice(mount)) return MountListing::kSecondMountOfDevice;
  return MountListing::kListed;
}

// Notes the mount's device; true when it was noted before. A network share is a second mount only
// when both its device and its source were noted: two shares of one server file system may share a
// device number, and two FUSE connections to one source have a device each.
bool DriveMountLister::IsSecondMountOfDevice(const MountEntry& mount) {
  if (IsNetworkFileSystem(mount.fileSystem)) return !shares_.emplace(mount.devno, mount.source).second;
  if (mount.devno != 0) return !devices_.insert(mount.devno).second;
  // Tables without device numbers: a device path names the device.
  if (mount.source.starts_with("/dev/")) return !sources_.insert(mount.source).second;
  return false;
}

// Notes the mount's ZFS pool; true when it was noted before.
bool DriveMountLister::IsSecondDatasetOfPool(const MountEntry& mount) {
  const std::string_view pool = PoolOf(mount);
  return !pool.empty() && !pools_.insert(pool).second;
}

// Moves disks, discs and network mounts ahead of RAM disks, and those ahead of the rest, each in
// table order; "/" stays first. Reads sysfs, so it runs only when letters run short.
void DriveMountLister::PutAttachedFirst(const std::vector<MountEntry>& entries,
                                        std::vector<std::size_t>& listed) const {
  const auto first = listed.begin() + (entries[listed.front()].target == kRoot ? 1 : 0);
  std::vector<std::pair<int, std::size_t>> ranked;
  ranked.reserve(static_cast<std::size_t>(listed.end() - first));
  for (auto it = first; it != listed.end(); ++it) {
    const MountEntry& mount = entries[*it];
    ranked.emplace_back(LetterRankOf(DriveKindOf(mount, ReadBlockDeviceFacts(mount, folders_))), *it);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::transform(ranked.begin(), ranked.end(), first, [](const auto& pair) { return pair.second; });
}

void DriveLetters::Assign(const std::vector<MountEntry>& entries, const std::vector<std::size_t>& listed,
                          std::array<int, kDriveLetterCount>& mountOf) {
  mountOf.fill(kNoMount);
  withoutLetter_.clear();
  listedNow_.clear();
  for (const std::size_t index : listed) listedNow_.emplace(MountKeyOf(entries[index]), index);
  ReleaseGoneMounts();
  for (std::size_t position = 0; position < listed.size(); ++position) {
    const std::size_t index = listed[position];
    const std::uint64_t key = MountKeyOf(entries[index]);
    if (listedNow_.at(key) != index) continue;  // a second line for the same mount
    if (position == 0 && entries[index].target == kRoot) {
      holder_[kRootLetter] = key;
      taken_[kRootLetter] = true;
      mountOf[kRootLetter] = static_cast<int>(index);
      continue;
    }
    std::size_t letter = kNoLetter;
    for (std::size_t l = kFirstLetter; l < kDriveLetterCount && letter == kNoLetter; ++l)
      if (taken_[l] && holder_[l] == key) letter = l;
    if (letter == kNoLetter) letter = LowestFreeLetter();
    if (letter == kNoLetter) {  // more listed mounts than letters
      withoutLetter_.push_back(index);
      continue;
    }
    holder_[letter] = key;
    taken_[letter] = true;
    mountOf[letter] = static_cast<int>(index);
  }
}

void DriveLetters::ReleaseGoneMounts() {
  for (std::size_t l = kRootLetter; l < kDriveLetterCount; ++l)
    if (taken_[l] && !listedNow_.contains(holder_[l])) taken_[l] = false;
}

std::size_t DriveLetters::LowestFreeLetter() const {
  for (std::size_t l = kFirstLetter; l < kDriveLetterCount; ++l)
    if (!taken_[l]) return l;
  return kNoLetter;
}

}  // namespace quarvelin
