#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "linux/drive_letters.h"
#include "linux/helper_mount_prober.h"
#include "linux/mount_classes.h"
#include "linux/mount_table.h"
#include "linux/probe_helper_path.h"
#include "linux/probe_helper_process.h"
#include "linux/stuck_helper_notes.h"
#include "linux/volume_names.h"
#include "platform/drive_system.h"
#include "probe/mount_probe.h"

namespace quarvelin {

// The mounted file systems as drives. "/" is C:, the other mounts that users think of as drives
// get letters from D: on and keep them while they stay mounted (see DriveLetters).
//
// LogicalDrives reads the mount table only when it has changed (see MountTableReader); the other
// queries answer from that reading. All questions that touch a mount (is its root still there,
// its first entry, its sizes, its device's names) are asked once per survey by the probe helper
// process (HelperMountProber), so no mount can hold this process: LogicalDrives sends the
// requests of all drives at once and waits at most the pass budget. A drive whose answer has not
// come yet keeps its last figures for up to two refresh periods; one that has never answered has
// no figures yet (its queries fail as a drive that cannot be measured); one whose figures are
// older, or that has not answered for longer than the unreachable limit, is unreachable. Removable and CD-ROM drives
// are probed only when the caller goes on to examine them (after Z:, only when asked ahead).
//
// Mounts that are drives beyond the letters are listed after Z: (UnletteredDrives), probed and
// measured as lettered drives are. Every listed mount has a probe slot of its own for as long as
// it stays mounted, also when it moves from after Z: to a freed letter, so a probe under way is
// never sent twice; a table of thousands of drives costs a slot each and no allocation per survey.
class LinuxDriveSystem : public DriveSystem {
 public:
  explicit LinuxDriveSystem(std::string mountTablePath = "/proc/self/mountinfo",
                            std::string probeHelperPath = ProbeHelperPath(), ProbeLimits limits = {},
                            std::string udevDiskFolder = "/dev/disk", SystemFolders systemFolders = {});
  // Notes the helpers whose call is still out as stuck for other runs: the end leaves them behind.
  ~LinuxDriveSystem() override;
  LinuxDriveSystem(const LinuxDriveSystem&) = delete;
  LinuxDriveSystem& operator=(const LinuxDriveSystem&) = delete;

  std::uint32_t LogicalDrives() override;
  int DriveTypeOf(char letter) override;
  unsigned SetErrorMode(unsigned mode) override;
  int FindFirstEntry(char letter) override;
  std::optional<std::int64_t> TotalBytes(char letter) override;
  std::optional<std::int64_t> FreeBytesForCaller(char letter) override;
  std::optional<VolumeInformation> VolumeInfo(char letter) override;
  std::string RootFolder(char letter) override;
  std::optional<DriveOrigin> OriginOf(char letter) override;
  const std::vector<UnletteredDrive>& UnletteredDrives() override;
  // No probe helper can be started (see HelperMountProber::StartFailure).
  std::string MeasuringFailure() override { return prober_.StartFailure(); }

  // Asks for removable and CD-ROM drives ahead too, in the one batch of each survey, for a caller
  // that goes on to examine them (a one-off survey that lists every drive).
  void AskEveryDriveAhead(bool every) { askEveryDriveAhead_ = every; }
  // False when the latest survey could not read the mount table (it then found no drives).
  bool MountTableReadable() const { return tableReadable_; }
  // Every line of the mount table as the latest survey read it.
  const std::vector<MountEntry>& Mounts() const { return entries_; }
  // Why it could not: "No such file or directory", "not a regular file", "not a mount table", ...
  const std::string& MountTableProblem() const { return reader_.Problem(); }
  // Lines of the latest read of the table that were no mount lines.
  std::size_t MountTableSkippedLines() const { return reader_.SkippedLines(); }
  // The table is another machine's (a saved one): a mount whose folder is not here keeps the kind
  // its table line gives and cannot be measured, rather than being a drive without its folder. Its
  // mount ids are another machine's: only a mount that this machine has mounted now (same id,
  // device and folder, as in a copy of the live table) takes and honours the claims and notes of
  // this machine's runs.
  void SurveyAnotherMachinesTable(bool another) { anotherMachine_ = another; }
  // The mount behind a letter in the latest survey; nullptr when the letter is free.
  const MountEntry* MountOf(char letter) const;
  // The letter's figures as the probe helper measured them in the latest survey; nullptr when the
  // letter is free or its sizes were not read.
  const MountProbeResult* MeasuredFiguresOf(char letter);
  // The letter's drive kind as the mount table and sysfs tell it, without touching the mount;
  // kDriveNoRootDir when the letter is free.
  int KindOf(char letter);
  // Mounts of the latest survey that are drives but got no letter (more of them than letters):
  // the drives after Z:.
  std::size_t MountsWithoutLetter() const { return letters_.LeftOutCount(); }
  // Drives after Z: listed at most; a table with more (a saved table of a hundred thousand
  // mounts) would take more memory and time per survey than any use of them is worth.
  static constexpr std::size_t kMostDrivesAfterZ = 10000;
  // Drives after Z: of the latest survey beyond that cap, left out (to be said by the caller).
  std::size_t DrivesAfterZLeftOut() const {
    return MountsWithoutLetter() > kMostDrivesAfterZ ? MountsWithoutLetter() - kMostDrivesAfterZ : 0;
  }
  // Helpers left behind, still inside a call on a mount that did not come back.
  std::size_t StuckMountCount() { return prober_.StuckMountCount(); }
  // A pass stops waiting for answers as soon as this descriptor is readable (a request to end
  // the program), so that the program can end at once.
  void EndWaitsOn(int fd) { prober_.EndWaitsOn(fd); }
  // The clock the probe helpers' scheduler decides by (see ProbeClock); before the first survey.
  void KeepProbeTimeWith(ProbeClock& clock) { prober_.KeepTimeWith(clock); }
  // Starts the probe helper ahead of the first survey, which then need not wait for its start.
  void StartProbeHelper() { prober_.StartHelper(); }
  // The probe helper now serving, or -1.
  pid_t ProbeHelperPid() const { return prober_.HelperPid(); }
  // Where helpers stuck on a mount are noted for other runs (see StuckHelperNotes); empty: nowhere.
  void KeepStuckHelperNotesIn(std::string folder) { notes_ = StuckHelperNotes(std::move(folder)); }

 private:
  struct Slot {
    bool used = false;
    std::uint64_t key = 0;
    MountEntry mount;
    bool live = true;  // a mount of this machine (see SurveyAnotherMachinesTable)
    // Known for as long as the same mount holds the letter.
    bool kindKnown = false;
    int kind = kDriveUnknown;
    BlockDeviceFacts device;
    bool namesKnown = false;
    unsigned namesGeneration = 0;
    std::string label;
    std::string uuid;
  };
  using Status = HelperMountProber::Status;

  Slot* SlotOf(char letter);
  void PlaceMounts();
  Slot& FreeSlot(std::size_t& from);
  void StartSurvey(Slot& slot);
  void TakeMount(Slot& slot, const MountEntry& mount);
  int TypeOf(Slot& slot);
  int FirstEntryOf(Slot& slot);
  bool FillVolume(Slot& slot, VolumeInformation& info);
  void FillOrigin(const Slot& slot, DriveOrigin& origin);
  const MountProbeResult* FiguresOf(Slot& slot);
  void Describe(Slot& slot, UnletteredDrive& drive);
  void EnsureKind(Slot& slot);
  int IndexOf(const Slot& slot) const { return static_cast<int>(&slot - slots_.data()); }
  void AskProbe(Slot& slot);
  Status EnsureAnswer(Slot& slot);
  const MountProbeResult& AnswerOf(const Slot& slot) const { return prober_.ResultOf(IndexOf(slot)); }
  void PrepareNames(Slot& slot);
  void KeepNames(Slot& slot, const MountProbeResult& answer);
  void NoteStuckHelpers();
  bool IsLiveMount(const MountEntry& mount);

  MountTableReader reader_;
  DriveMountLister lister_;
  DriveLetters letters_;
  UdevVolumeNames udev_;
  HelperMountProber prober_;
  StuckHelperNotes notes_{StuckHelperNotes::DefaultFolder()};
  std::uint64_t notedGeneration_ = 0;
  std::vector<HelperMountProber::StuckHelper> noted_;  // this run's stuck helpers as noted
  std::vector<MountEntry> entries_;
  std::vector<std::size_t> listed_;
  std::array<int, kDriveLetterCount> mountOf_{};
  // One per listed mount, kept while it stays mounted, then reused; its index is its probe slot.
  std::vector<Slot> slots_;
  std::array<int, kDriveLetterCount> slotOfLetter_{};  // kNoMount where the letter is free
  std::vector<int> unletteredSlots_;                   // the drives after Z:, in the order listed
  std::unordered_map<std::uint64_t, std::size_t> slotOfKey_;
  std::vector<bool> slotKept_;
  std::vector<UnletteredDrive> unlettered_;
  MountProbeRequest request_;
  unsigned errorMode_ = 0;
  bool tableReadable_ = true;
  bool askEveryDriveAhead_ = false;
  bool anotherMachine_ = false;
  bool liveRead_ = false;
  std::vector<MountEntry> liveMounts_;  // this machine's mounts, for a survey of another machine's table
};

}  // namespace quarvelin
