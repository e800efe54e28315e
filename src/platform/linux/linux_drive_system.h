#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drive_system.h"
#include "platform/linux/drive_letters.h"
#include "platform/linux/mount_classes.h"
#include "platform/linux/mount_probe.h"
#include "platform/linux/mount_table.h"
#include "platform/linux/timed_mount_prober.h"
#include "platform/linux/volume_names.h"

namespace quarvelin {

// The mounted file systems as drives. "/" is C:, the other mounts that users think of as drives
// get letters from D: on and keep them while they stay mounted (see DriveLetters).
//
// LogicalDrives reads the mount table afresh (parsing it only when its text changed); the other
// queries answer from that reading. All
// questions that touch a mount (is its root still there, its first entry, its sizes, its device's
// names) are asked once per survey in one probe under the time limit (TimedMountProber), so a
// dead network mount costs the time limit once and nothing while it stays stuck. LogicalDrives
// queues the probes of all drives at once; removable and CD-ROM drives are probed only when the
// caller goes on to examine them.
class LinuxDriveSystem : public DriveSystem {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{300};

  explicit LinuxDriveSystem(std::string mountTablePath = "/proc/self/mountinfo",
                            std::chrono::milliseconds timeLimit = kDefaultTimeLimit,
                            std::string udevDiskFolder = "/dev/disk", SystemFolders systemFolders = {});

  std::uint32_t LogicalDrives() override;
  int DriveTypeOf(char letter) override;
  unsigned SetErrorMode(unsigned mode) override;
  int FindFirstEntry(char letter) override;
  std::optional<std::int64_t> TotalBytes(char letter) override;
  std::optional<std::int64_t> FreeBytesForCaller(char letter) override;
  std::optional<VolumeInformation> VolumeInfo(char letter) override;
  std::string RootFolder(char letter) override;

  // False when the latest survey could not read the mount table (it then found no drives).
  bool MountTableReadable() const { return tableReadable_; }
  // The mount behind a letter in the latest survey; nullptr when the letter is free.
  const MountEntry* MountOf(char letter) const;
  // The letter's drive kind as the mount table and sysfs tell it, without touching the mount;
  // kDriveNoRootDir when the letter is free.
  int KindOf(char letter);
  // Workers still blocked on a mount that did not answer in time.
  std::size_t StuckMountCount() { return prober_.StuckCount(); }

 private:
  struct Slot {
    bool used = false;
    std::uint64_t key = 0;
    MountEntry mount;
    // Known for as long as the same mount holds the letter.
    bool kindKnown = false;
    int kind = kDriveUnknown;
    BlockDeviceFacts device;
    bool namesKnown = false;
    unsigned namesGeneration = 0;
    std::string label;
    std::string uuid;
    // This survey's probe.
    bool queued = false;
    bool probed = false;
    bool answered = false;
    MountProbeResult probe;
  };

  Slot* SlotOf(char letter);
  bool StartSurvey(int letterIndex, bool tableChanged);
  void TakeMount(Slot& slot, const MountEntry& mount);
  void EnsureKind(Slot& slot);
  void QueueProbe(Slot& slot, int letterIndex);
  bool EnsureProbe(Slot& slot);
  void PrepareNames(Slot& slot);
  void KeepNames(Slot& slot);
  std::optional<std::int64_t> MeasuredBytes(char letter, bool total);

  MountTableReader reader_;
  DriveMountLister lister_;
  DriveLetters letters_;
  UdevVolumeNames udev_;
  TimedMountProber prober_;
  std::vector<MountEntry> entries_;
  std::vector<std::size_t> listed_;
  std::array<int, 26> mountOf_{};
  std::array<Slot, 26> slots_{};
  MountProbeRequest request_;
  unsigned errorMode_ = 0;
  bool tableReadable_ = true;
};

}  // namespace quarvelin
