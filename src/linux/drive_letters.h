#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "linux/mount_classes.h"
#include "linux/mount_table.h"
#include "platform/drive_system.h"

namespace quarvelin {

inline constexpr int kNoMount = -1;

// Stands for one mount for as long as it is mounted: its id and where it is mounted.
std::uint64_t MountKeyOf(const MountEntry& mount);

// Picks the mounts that are drives, in the order that hands out letters: "/" first, then the
// table's order, keeping only the first mount of each device and of each ZFS pool. When there are
// more of them than letters, the mounts a user attached or shares (disks, discs, network) come
// first, then RAM disks, then the rest. Runs when the table changed, not on every survey.
class DriveMountLister {
 public:
  explicit DriveMountLister(SystemFolders folders = {});

  // listed receives indexes into entries.
  void List(const std::vector<MountEntry>& entries, std::vector<std::size_t>& listed);
  // Whether each mount is listed, or why not: listings[i] is about entries[i].
  void Classify(const std::vector<MountEntry>& entries, std::vector<MountListing>& listings);
  const SystemFolders& Folders() const { return folders_; }

 private:
  void NoteLastMountsAt(const std::vector<MountEntry>& entries, const std::vector<MountListing>& listings);
  MountListing TableListingOf(const std::vector<MountEntry>& entries, std::size_t index);
  bool IsSecondMountOfDevice(const MountEntry& mount);
  bool IsSecondDatasetOfPool(const MountEntry& mount);
  void PutAttachedFirst(const std::vector<MountEntry>& entries, std::vector<std::size_t>& listed) const;

  SystemFolders folders_;
  std::vector<MountListing> listings_;
  std::unordered_map<std::string_view, std::size_t> lastAtPath_;  // mount point -> its last line, for listed ones
  std::unordered_set<dev_t> devices_;
  std::unordered_set<std::string_view> sources_;
  std::set<std::pair<dev_t, std::string_view>> shares_;  // network mounts: device and source
  std::unordered_set<std::string_view> pools_;
};

// Hands out drive letters: "/" is C:, every other listed mount gets the lowest free letter from
// D: on and keeps it while it stays mounted. A: and B: are never handed out.
class DriveLetters {
 public:
  // mountOf[letter - 'A'] receives the index into entries of the mount with that letter, or kNoMount.
  void Assign(const std::vector<MountEntry>& entries, const std::vector<std::size_t>& listed,
              std::array<int, kDriveLetterCount>& mountOf);
  // Mounts of the latest Assign that are drives but found no free letter, as indexes into entries
  // in the order listed: the drives after Z:.
  const std::vector<std::size_t>& WithoutLetter() const { return withoutLetter_; }
  std::size_t LeftOutCount() const { return withoutLetter_.size(); }

 private:
  static constexpr std::size_t kRootLetter = 2;   // C:
  static constexpr std::size_t kFirstLetter = 3;  // D:
  static constexpr std::size_t kNoLetter = kDriveLetterCount;
  void ReleaseGoneMounts();
  std::size_t LowestFreeLetter() const;

  std::array<std::uint64_t, kDriveLetterCount> holder_{};  // key of the mount holding each letter
  std::array<bool, kDriveLetterCount> taken_{};
  std::unordered_map<std::uint64_t, std::size_t> listedNow_;  // key -> index into entries
  std::vector<std::size_t> withoutLetter_;
};

}  // namespace quarvelin
