#include "linux/linux_drive_system.h"

#include <algorithm>
#include <utility>

namespace quarvelin {
namespace {

// How often the note of stuck helpers of other runs is read again.
constexpr auto kNotesPeriod = std::chrono::seconds(10);

bool IsSameMount(const MountEntry& a, const MountEntry& b) {
  return a.id == b.id && a.devno == b.devno && a.target == b.target && a.source == b.source &&
         a.fileSystem == b.fileSystem;
}

// Copies into the existing strings, so an unchanged mount allocates nothing.
void CopyMount(MountEntry& to, const MountEntry& from) {
  to.id = from.id;
  to.devno = from.devno;
  to.source.assign(from.source);
  to.target.assign(from.target);
  to.root.assign(from.root);
  to.fileSystem.assign(from.fileSystem);
}

}  // namespace

LinuxDriveSystem::LinuxDriveSystem(std::string mountTablePath, std::string probeHelperPath, ProbeLimits limits,
                                   std::string udevDiskFolder, SystemFolders systemFolders)
    : reader_(std::move(mountTablePath)),
      lister_(std::move(systemFolders)),
      udev_(std::move(udevDiskFolder)),
      prober_(std::move(probeHelperPath), limits) {
  mountOf_.fill(kNoMount);
  prober_.ClaimMountsWith(&notes_);
  prober_.OnStuckHelpersChange([this] { NoteStuckHelpers(); });
}

std::uint32_t LinuxDriveSystem::LogicalDrives() {
  notes_.Refresh(kNotesPeriod);
  const MountTableReader::Result read = reader_.Read(entries_);
  tableReadable_ = read != MountTableReader::Result::kUnreadable;
  const bool changed = read != MountTableReader::Result::kUnchanged;
  if (changed) {
    lister_.List(entries_, listed_);
    letters_.Assign(entries_, listed_, mountOf_);
  }
  udev_.Refresh();
  // The pass's wait for answers starts once the table is read and lettered: a large saved table
  // takes its time.
  prober_.BeginPass();
  std::uint32_t mask = 0;
  for (std::size_t letter = 0; letter < slots_.size(); ++letter)
    if (StartSurvey(static_cast<int>(letter), changed)) mask |= std::uint32_t{1} << letter;
  prober_.Exchange();
  return mask;
}

// Tells other runs of this run's helpers that got stuck on a mount (or whose call stalled), and of
// those that have ended (or whose call came back); called by the prober as soon as that changes.
void LinuxDriveSystem::NoteStuckHelpers() {
  if (prober_.StuckHelpersGeneration() == notedGeneration_) return;
  notedGeneration_ = prober_.StuckHelpersGeneration();
  const std::vector<HelperMountProber::StuckHelper> stuck = prober_.StuckHelpers();
  std::vector<StuckHelperNote> added;
  for (const auto& helper : stuck) {
    const bool known =
        std::any_of(noted_.begin(), noted_.end(), [&](const auto& old) { return old.pid == helper.pid; });
    const auto slot = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& candidate) {
      return candidate.used && candidate.key == helper.key;
    });
    if (known || slot == slots_.end()) continue;
    added.push_back({helper.pid, StuckHelperNotes::LiveStartTime(helper.pid), slot->mount.id,
                     static_cast<std::uint64_t>(slot->mount.devno)});
  }
  std::vector<pid_t> ended;
  for (const auto& old : noted_) {
    if (std::none_of(stuck.begin(), stuck.end(), [&](const auto& helper) { return helper.pid == old.pid; }))
      ended.push_back(old.pid);
  }
  noted_ = stuck;
  if (!added.empty() || !ended.empty()) notes_.Update(added, ended);
}

// Readies the letter's slot for this survey and asks for its probe; false when the letter is free.
bool LinuxDriveSystem::StartSurvey(int letterIndex, bool tableChanged) {
  Slot& slot = slots_[static_cast<std::size_t>(letterIndex)];
  const int mountIndex = mountOf_[static_cast<std::size_t>(letterIndex)];
  if (mountIndex == kNoMount) {
    slot.used = false;
    return false;
  }
  if (tableChanged) TakeMount(slot, entries_[static_cast<std::size_t>(mountIndex)]);
  // Probed ahead, all in one go; drives the caller usually leaves out only when asked about.
  EnsureKind(slot);
  if (askEveryDriveAhead_ || (slot.kind != kDriveCdRom && slot.kind != kDriveRemovable)) AskProbe(slot);
  return true;
}

int LinuxDriveSystem::DriveTypeOf(char letter) {
  Slot* slot = SlotOf(letter);
  if (!slot) return kDriveNoRootDir;
  EnsureKind(*slot);
  // Drives the caller usually leaves out are not touched here.
  if (slot->kind == kDriveCdRom || slot->kind == kDriveRemovable) return slot->kind;
  if (!anotherMachine_ && EnsureAnswer(*slot) == Status::kMeasured && AnswerOf(*slot).rootMissing)
    return kDriveNoRootDir;
  return slot->kind;
}

unsigned LinuxDriveSystem::SetErrorMode(unsigned mode) {
  // Linux shows no critical-error dialogs; the mode is only remembered.
  return std::exchange(errorMode_, mode);
}

int LinuxDriveSystem::FindFirstEntry(char letter) {
  Slot* slot = SlotOf(letter);
  if (!slot) return kPathNotFound;
  switch (EnsureAnswer(*slot)) {
    case Status::kMeasured:
      return AnswerOf(*slot).reachCode;
    case Status::kWaiting:
      return kNotReady;  // no figures yet: measured as a drive that cannot be read
    case Status::kUnreachable:
      break;
  }
  return kNetworkBusy;
}

std::optional<std::int64_t> LinuxDriveSystem::TotalBytes(char letter) { return MeasuredBytes(letter, true); }

std::optional<std::int64_t> LinuxDriveSystem::FreeBytesForCaller(char letter) { return MeasuredBytes(letter, false); }

std::optional<VolumeInformation> LinuxDriveSystem::VolumeInfo(char letter) {
  Slot* slot = SlotOf(letter);
  if (!slot || EnsureAnswer(*slot) != Status::kMeasured) return std::nullopt;
  const MountProbeResult& answer = AnswerOf(*slot);
  if (answer.rootMissing) return std::nullopt;
  VolumeInformation info;
  // A file system without a label is named by where it is mounted.
  info.label = slot->label.empty() ? slot->mount.target : slot->label;
  info.fileSystem = slot->mount.fileSystem;
  if (const auto serial = SerialFromUuid(slot->uuid)) {
    info.serial = *serial;
  } else if (answer.sizesRead) {
    info.serial = FoldFileSystemId(answer.fileSystemId);
  }
  info.flags = FileSystemFlagsOf(slot->mount.fileSystem);
  return info;
}

std::string LinuxDriveSystem::RootFolder(char letter) {
  const MountEntry* mount = MountOf(letter);
  return mount != nullptr ? mount->target : std::string();
}

// The mount's id names it while it stays mounted; a saved table has none, and its mounts are
// named by their folder.
std::optional<DriveOrigin> LinuxDriveSystem::OriginOf(char letter) {
  const Slot* slot = SlotOf(letter);
  if (!slot) return std::nullopt;
  DriveOrigin origin;
  origin.identity = slot->mount.id != 0 ? std::to_string(slot->mount.id) : slot->mount.target;
  origin.source = slot->mount.source;
  origin.fileSystem = slot->mount.fileSystem;
  origin.device = static_cast<std::uint64_t>(slot->mount.devno);
  origin.uuid = slot->uuid;
  // Only what this survey has already asked: a drive never probed is not probed for this.
  const int index = IndexOf(*slot);
  if (prober_.AskedThisPass(index) && prober_.StatusOf(index) == Status::kMeasured && AnswerOf(*slot).sizesRead) {
    const MountProbeResult& figures = AnswerOf(*slot);
    origin.allFreeBytes = figures.allFreeBytes;
    // A file system that keeps no inode count (vfat, btrfs) reports none.
    if (figures.files > 0) origin.inodes = DriveInodes{figures.files, figures.filesFree};
    origin.readOnly = figures.readOnly;
  }
  return origin;
}

const MountEntry* LinuxDriveSystem::MountOf(char letter) const {
  if (letter < 'A' || letter > 'Z') return nullptr;
  const Slot& slot = slots_[static_cast<std::size_t>(letter - 'A')];
  return slot.used ? &slot.mount : nullptr;
}

int LinuxDriveSystem::KindOf(char letter) {
  Slot* slot = SlotOf(letter);
  if (!slot) return kDriveNoRootDir;
  EnsureKind(*slot);
  return slot->kind;
}

LinuxDriveSystem::Slot* LinuxDriveSystem::SlotOf(char letter) {
  if (letter < 'A' || letter > 'Z') return nullptr;
  Slot& slot = slots_[static_cast<std::size_t>(letter - 'A')];
  return slot.used ? &slot : nullptr;
}

// Gives the slot this survey's mount; what was learnt about an earlier mount is dropped.
void LinuxDriveSystem::TakeMount(Slot& slot, const MountEntry& mount) {
  if (!slot.used || !IsSameMount(slot.mount, mount)) {
    slot.kindKnown = false;
    slot.namesKnown = false;
  }
  slot.used = true;
  slot.key = MountKeyOf(mount) ^ static_cast<std::uint64_t>(mount.devno);
  CopyMount(slot.mount, mount);
}

void LinuxDriveSystem::EnsureKind(Slot& slot) {
  if (slot.kindKnown) return;
  slot.device = ReadBlockDeviceFacts(slot.mount, lister_.Folders());
  slot.kind = DriveKindOf(slot.mount, slot.device);
  slot.kindKnown = true;
}

void LinuxDriveSystem::AskProbe(Slot& slot) {
  request_.target.assign(slot.mount.target);
  request_.mountId = slot.mount.id;
  PrepareNames(slot);
  // The note also holds this run's own stuck helpers; only another run's make a mount stuck elsewhere.
  const bool ours =
      std::any_of(noted_.begin(), noted_.end(), [&](const auto& helper) { return helper.key == slot.key; });
  const bool stuckElsewhere = !ours && notes_.HoldsStuck(slot.mount.id, static_cast<std::uint64_t>(slot.mount.devno));
  prober_.Ask(IndexOf(slot), slot.key, request_, stuckElsewhere, slot.kind == kDriveRemote);
}

// The slot's answer in this survey; a drive not asked ahead (removable, CD-ROM) is asked now.
LinuxDriveSystem::Status LinuxDriveSystem::EnsureAnswer(Slot& slot) {
  if (!prober_.AskedThisPass(IndexOf(slot))) {
    EnsureKind(slot);
    AskProbe(slot);
    prober_.Exchange();
  }
  const Status status = prober_.StatusOf(IndexOf(slot));
  if (status == Status::kMeasured) KeepNames(slot, AnswerOf(slot));
  return status;
}

// Takes label and UUID from udev's links; where they are missing, the probe asks the device.
void LinuxDriveSystem::PrepareNames(Slot& slot) {
  request_.namesDevice.clear();
  if (slot.namesKnown && slot.namesGeneration == udev_.Generation()) return;
  slot.namesGeneration = udev_.Generation();
  slot.label.clear();
  slot.uuid.clear();
  const std::string* label = slot.device.exists ? udev_.LabelOf(slot.device.devno) : nullptr;
  const std::string* uuid = slot.device.exists ? udev_.UuidOf(slot.device.devno) : nullptr;
  if (label) slot.label = *label;
  if (uuid) slot.uuid = *uuid;
  slot.namesKnown = (label && uuid) || slot.device.devicePath.empty();
  if (!slot.namesKnown) request_.namesDevice.assign(slot.device.devicePath);
}

void LinuxDriveSystem::KeepNames(Slot& slot, const MountProbeResult& answer) {
  if (slot.namesKnown || !answer.namesAsked) return;
  if (slot.label.empty()) slot.label = answer.label;
  if (slot.uuid.empty()) slot.uuid = answer.uuid;
  slot.namesKnown = true;
}

const MountProbeResult* LinuxDriveSystem::MeasuredFiguresOf(char letter) {
  Slot* slot = SlotOf(letter);
  if (!slot || EnsureAnswer(*slot) != Status::kMeasured) return nullptr;
  const MountProbeResult& answer = AnswerOf(*slot);
  return answer.sizesRead ? &answer : nullptr;
}

std::optional<std::int64_t> LinuxDriveSystem::MeasuredBytes(char letter, bool total) {
  const MountProbeResult* figures = MeasuredFiguresOf(letter);
  if (!figures) return std::nullopt;
  return total ? figures->totalBytes : figures->freeBytes;
}

}  // namespace quarvelin
