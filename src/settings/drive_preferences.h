#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// What the user chose for single drives: a warning level of the drive's own, and whether the drive
// is hidden. A drive is known across runs by its file system's UUID where it has one, else by its
// mount point.
namespace quarvelin {

// Who a drive is, as views into the caller's texts. An empty uuid: the file system has none.
struct DriveIdentity {
  std::string_view uuid;
  std::string_view mountPoint;
};

// The drive's persistent key: "UUID=<uuid>" (the UUID in lower case) where it has a UUID, else its
// mount point.
std::string DriveKey(DriveIdentity drive);
// The identity a persistent key names (views into key).
DriveIdentity IdentityOfKey(std::string_view key);

struct DrivePreference {
  std::optional<int> warningLevel;  // the drive's own level in percent; none: the common level
  bool hidden = false;

  bool operator==(const DrivePreference&) const = default;
};

// The levels a check applies for a warning level L: warning from L, critical from halfway between L
// and 100 %, rounded up (90 gives 90 and 95).
struct CheckLevels {
  int warning = 0;
  int critical = 0;
  // The used share of files (inodes) from which a check warns or is critical; -1: as for the space.
  int filesWarning = -1;
  int filesCritical = -1;
};
CheckLevels CheckLevelsFor(int warningLevel);

class DrivePreferences {
 public:
  // The drive's own level, where it has one.
  std::optional<int> OwnLevel(DriveIdentity drive) const;
  // The level that counts for the drive: its own where it has one, else the common one.
  int WarningLevel(DriveIdentity drive, int commonLevel) const;
  bool Hidden(DriveIdentity drive) const;
  bool AnyHidden() const;

  // Sets the drive's own level (brought into 1-100 %), or with nothing returns it to the common level.
  void SetOwnLevel(DriveIdentity drive, std::optional<int> level);
  void SetHidden(DriveIdentity drive, bool hidden);

  // Calls visit(key, preference) for every drive given a preference, in this run or by the settings
  // file, those set back to the defaults included (so that a save clears them in the file too).
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const auto& [uuid, preference] : byUuid_) visit(DriveKey({uuid, {}}), preference);
    for (const auto& [mountPoint, preference] : byMountPoint_) visit(mountPoint, preference);
  }

 private:
  // UUIDs are matched without regard to case, as tools print them either way; paths exactly.
  struct CaseBlindLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };

  const DrivePreference* Find(DriveIdentity drive) const;
  DrivePreference& Entry(DriveIdentity drive);

  std::map<std::string, DrivePreference, CaseBlindLess> byUuid_;
  std::map<std::string, DrivePreference, std::less<>> byMountPoint_;
};

}  // namespace quarvelin
