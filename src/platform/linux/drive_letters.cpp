/*
 * Picks the mounts that count as drives and gives them letters that survive from one call to the
 * next. DriveMountLister::List returns table indices, root first, and DriveLetters::Assign turns
 * them into a letter-to-index array, so both calls need the same entries vector. Identity across
 * calls rests on MountKeyOf, because indices shift when the table changes. The letters held
 * persist in holder_ and taken_, while listedNow_ is rebuilt on each Assign.
 */
#include "platform/linux/drive_letters.h"

#include <functional>
#include <string_view>

#include "platform/linux/mount_classes.h"

namespace quarvelin {
namespace {

constexpr std::string_view kRoot = "/";

// The root the process sees: the last mount on "/" covers any earlier one.
std::ptrdiff_t RootIndex(const std::vector<MountEntry>& entries) {
  for (std::size_t i = entries.size(); i-- > 0;)
    if (entries[i].target == kRoot) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

}  // namespace

std::uint64_t MountKeyOf(const MountEntry& mount) {
  // The mount id is part of the key, so a path mounted anew under another id counts as a new
  // mount. With id 0 the key is the path hash alone.
  const std::uint64_t pathHash = std::hash<std::string_view>{}(mount.target);
  return pathHash ^ (static_cast<std::uint64_t>(static_cast<unsigned>(mount.id)) * 0x9E3779B97F4A7C15ULL);
}

void DriveMountLister::List(const std::vector<MountEntry>& entries, std::vector<std::size_t>& listed) {
  listed.clear();
  devices_.clear();
  sources_.clear();
  const std::ptrdiff_t root = RootIndex(entries);
  if (root >= 0) {
    listed.push_back(static_cast<std::size_t>(root));
    // The result is not needed; the call notes the root's device so that a later mount of it is
    // skipped below.
    IsSecondMountOfDevice(entries[static_cast<std::size_t>(root)]);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (static_cast<std::ptrdiff_t>(i) == root || entries[i].target == kRoot) continue;
    // The order matters: a mount that is no drive is dropped before its device is noted, so it
    // cannot hide a real drive on that device.
    if (!IsDriveMount(entries[i]) || IsSecondMountOfDevice(entries[i])) continue;
    listed.push_back(i);
  }
}

// Notes the mount's device; true when it was noted before.
bool DriveMountLister::IsSecondMountOfDevice(const MountEntry& mount) {
  if (mount.devno != 0) return !devices_.insert(mount.devno).second;
  // Tables without device numbers: a device path names the device.
  if (mount.source.starts_with("/dev/")) return !sources_.insert(mount.source).second;
  return false;
}

void DriveLetters::Assign(const std::vector<MountEntry>& entries, const std::vector<std::size_t>& listed,
                          std::array<int, kDriveLetterCount>& mountOf) {
  mountOf.fill(kNoMount);
  listedNow_.clear();
  // emplace keeps the first index for a repeated key; the loop below skips the others by comparing
  // indices.
  for (const std::size_t index : listed) listedNow_.emplace(MountKeyOf(entries[index]), index);
  // Must come before letters are handed out, so that a letter freed now can be reused in this same
  // call.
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
    // A released letter keeps its old key in holder_, so taken_ has to be tested too.
    for (std::size_t l = kFirstLetter; l < kDriveLetterCount && letter == kNoLetter; ++l)
      if (taken_[l] && holder_[l] == key) letter = l;
    // Letters of mounts further down the list are still marked taken here, so a newcomer cannot
    // grab them.
    if (letter == kNoLetter) letter = LowestFreeLetter();
    if (letter == kNoLetter) continue;  // more listed mounts than letters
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
