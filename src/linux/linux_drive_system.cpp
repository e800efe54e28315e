#include "linux/linux_drive_system.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <span>
#include <utility>

namespace quarvelin {
namespace {

// How often the note of stuck helpers of other runs is read again.
constexpr auto kNotesPeriod = std::chrono::seconds(10);

bool IsSameMount(const MountEntry& a, const MountEntry& b) {
  return a.id == b.id && a.devno == b.devno && a.target == b.target && a.source == b.source &&
         a.fileSystem == b.fileSystem;
}

// The prober's key of a mount: its id, place and device.
std::uint64_t ProbeKeyOf(const MountEntry& mount) {
  return MountKeyOf(mount) ^ static_cast<std::uint64_t>(mount.devno);
}

bool IsExaminedOnlyWhenAsked(int kind) { return kind == kDriveCdRom || kind == kDriveRemovable; }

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
  slotOfLetter_.fill(kNoMount);
  prober_.ClaimMountsWith(&notes_);
  prober_.OnStuckHelpersChange([this] { NoteStuckHelpers(); });
}

LinuxDriveSystem::~LinuxDriveSystem() {
  std::vector<StuckHelperNote> added;
  std::vector<pid_t> replaced;
  for (const auto& helper : prober_.CallsOut()) {
    const auto slot = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& candidate) {
      return candidate.used && candidate.key == helper.key && candidate.live;
    });
    if (slot == slots_.end()) continue;
    added.push_back({helper.pid, StuckHelperNotes::LiveStartTime(helper.pid), slot->mount.id,
                     static_cast<std::uint64_t>(slot->mount.devno)});
    replaced.push_back(helper.pid);  // noted as stalled until now
  }
  if (!added.empty()) notes_.Update(added, replaced);
}

std::uint32_t LinuxDriveSystem::LogicalDrives() {
  notes_.Refresh(kNotesPeriod);
  const MountTableReader::Result read = reader_.Read(entries_);
  tableReadable_ = read != MountTableReader::Result::kUnreadable;
  const bool changed = read != MountTableReader::Result::kUnchanged;
  if (changed) {
    lister_.List(entries_, listed_);
    letters_.Assign(entries_, listed_, mountOf_);
    PlaceMounts();
  }
  udev_.Refresh();
  // The pass's wait for answers starts once the table is read and lettered: a large saved table
  // takes its time.
  prober_.BeginPass();
  std::uint32_t mask = 0;
  for (std::size_t letter = 0; letter < kDriveLetterCount; ++letter) {
    if (slotOfLetter_[letter] == kNoMount) continue;
    mask |= std::uint32_t{1} << letter;
    StartSurvey(slots_[static_cast<std::size_t>(slotOfLetter_[letter])]);
  }
  for (const int slot : unletteredSlots_) StartSurvey(slots_[static_cast<std::size_t>(slot)]);
  prober_.Exchange();
  return mask;
}

// Gives every listed mount its slot: the one it had while it stays mounted, else a free one (the
// lowest, so slots stay few). Runs when the table changed.
void LinuxDriveSystem::PlaceMounts() {
  slotOfKey_.clear();
  slotOfKey_.reserve(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].used) slotOfKey_.emplace(slots_[i].key, i);
  slotKept_.assign(slots_.size(), false);
  const auto keep = [&](int mountIndex) {
    const auto found = slotOfKey_.find(ProbeKeyOf(entries_[static_cast<std::size_t>(mountIndex)]));
    if (found != slotOfKey_.end()) slotKept_[found->second] = true;
  };
  for (const int mount : mountOf_)
    if (mount != kNoMount) keep(mount);
  const auto afterZ = std::span(letters_.WithoutLetter()).first(MountsWithoutLetter() - DrivesAfterZLeftOut());
  for (const std::size_t mount : afterZ) keep(static_cast<int>(mount));
  for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].used = slots_[i].used && slotKept_[i];
  // Every placed mount holds a slot of its own, and new slots are made only once all are in use:
  // room for as many slots as mounts is room for all (no copying as they are made one by one).
  const auto placed = static_cast<std::size_t>(std::count_if(mountOf_.begin(), mountOf_.end(),
                                                             [](int mount) { return mount != kNoMount; })) +
                      afterZ.size();
  slots_.reserve(placed);
  unletteredSlots_.reserve(afterZ.size());
  std::size_t from = 0;
  const auto place = [&](int mountIndex) {
    const MountEntry& mount = entries_[static_cast<std::size_t>(mountIndex)];
    const auto found = slotOfKey_.find(ProbeKeyOf(mount));
    Slot& slot = found != slotOfKey_.end() && slots_[found->second].used ? slots_[found->second] : FreeSlot(from);
    TakeMount(slot, mount);
    return IndexOf(slot);
  };
  for (std::size_t letter = 0; letter < kDriveLetterCount; ++letter)
    slotOfLetter_[letter] = mountOf_[letter] == kNoMount ? kNoMount : place(mountOf_[letter]);
  unletteredSlots_.clear();
  for (const std::size_t mount : afterZ) unletteredSlots_.push_back(place(static_cast<int>(mount)));
  prober_.MakeRoomFor(slots_.size());
}

// The lowest slot not in use from the index on, made when there is none; marked in use.
LinuxDriveSystem::Slot& LinuxDriveSystem::FreeSlot(std::size_t& from) {
  while (from < slots_.size() && slots_[from].used) ++from;
  if (from == slots_.size()) slots_.emplace_back();
  Slot& slot = slots_[from];
  slot.used = true;
  // Another mount's slot: what was known of it goes.
  slot.kindKnown = false;
  slot.namesKnown = false;
  return slot;
}

// Tells other runs of this run's helpers that got stuck on a mount (or whose call stalled), and of
// those that have ended (or whose call came back); called by the prober as soon as that changes.
void LinuxDriveSystem::NoteStuckHelpers() {
  if (prober_.StuckHelpersGeneration() == notedGeneration_) return;
  notedGeneration_ = prober_.StuckHelpersGeneration();
  const std::vector<HelperMountProber::StuckHelper> stuck = prober_.StuckHelpers();
  // A helper whose stalled call is given up is the same process, now stuck: noted anew.
  const auto same = [](const auto& a, const auto& b) { return a.pid == b.pid && a.stalled == b.stalled; };
  std::vector<StuckHelperNote> added;
  for (const auto& helper : stuck) {
    const bool known = std::any_of(noted_.begin(), noted_.end(), [&](const auto& old) { return same(old, helper); });
    const auto slot = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& candidate) {
      return candidate.used && candidate.key == helper.key && candidate.live;
    });
    if (known || slot == slots_.end()) continue;
    added.push_back({helper.pid, StuckHelperNotes::LiveStartTime(helper.pid), slot->mount.id,
                     static_cast<std::uint64_t>(slot->mount.devno), helper.stalled});
  }
  std::vector<pid_t> ended;
  for (const auto& old : noted_) {
    if (std::none_of(stuck.begin(), stuck.end(), [&](const auto& helper) { return same(old, helper); }))
      ended.push_back(old.pid);
  }
  noted_ = stuck;
  if (!added.empty() || !ended.empty()) notes_.Update(added, ended);
}

// Asks for the slot's probe in this survey: ahead, all in one go; drives the caller usually leaves
// out only when asked about.
void LinuxDriveSystem::StartSurvey(Slot& slot) {
  EnsureKind(slot);
  if (askEveryDriveAhead_ || !IsExaminedOnlyWhenAsked(slot.kind)) AskProbe(slot);
}

int LinuxDriveSystem::DriveTypeOf(char letter) {
  Slot* slot = SlotOf(letter);
  return slot ? TypeOf(*slot) : kDriveNoRootDir;
}

int LinuxDriveSystem::TypeOf(Slot& slot) {
  EnsureKind(slot);
  // Drives the caller usually leaves out are not touched here.
  if (IsExaminedOnlyWhenAsked(slot.kind)) return slot.kind;
  if (!anotherMachine_ && EnsureAnswer(slot) == Status::kMeasured && AnswerOf(slot).rootMissing) return kDriveNoRootDir;
  return slot.kind;
}

unsigned LinuxDriveSystem::SetErrorMode(unsigned mode) {
  // Linux shows no critical-error dialogs; the mode is only remembered.
  return std::exchange(errorMode_, mode);
}

int LinuxDriveSystem::FindFirstEntry(char letter) {
  Slot* slot = SlotOf(letter);
  return slot ? FirstEntryOf(*slot) : kPathNotFound;
}

int LinuxDriveSystem::FirstEntryOf(Slot& slot) {
  switch (EnsureAnswer(slot)) {
    case Status::kMeasured:
      return AnswerOf(slot).reachCode;
    case Status::kWaiting:
      return kNotReady;  // no figures yet: measured as a drive that cannot be read
    case Status::kUnreachable:
      break;
  }
  return kNetworkBusy;
}

std::optional<std::int64_t> LinuxDriveSystem::TotalBytes(char letter) {
  const MountProbeResult* figures = MeasuredFiguresOf(letter);
  return figures ? std::optional(figures->totalBytes) : std::nullopt;
}

std::optional<std::int64_t> LinuxDriveSystem::FreeBytesForCaller(char letter) {
  const MountProbeResult* figures = MeasuredFiguresOf(letter);
  return figures ? std::optional(figures->freeBytes) : std::nullopt;
}

std::optional<VolumeInformation> LinuxDriveSystem::VolumeInfo(char letter) {
  Slot* slot = SlotOf(letter);
  VolumeInformation info;
  if (!slot || !FillVolume(*slot, info)) return std::nullopt;
  return info;
}

// Fills info in place (its strings reused); false when the volume cannot be asked.
bool LinuxDriveSystem::FillVolume(Slot& slot, VolumeInformation& info) {
  if (EnsureAnswer(slot) != Status::kMeasured) return false;
  const MountProbeResult& answer = AnswerOf(slot);
  if (answer.rootMissing) return false;
  // A file system without a label is named by where it is mounted.
  info.label.assign(slot.label.empty() ? slot.mount.target : slot.label);
  info.fileSystem.assign(slot.mount.fileSystem);
  info.serial = 0;
  if (const auto serial = SerialFromUuid(slot.uuid)) {
    info.serial = *serial;
  } else if (answer.sizesRead) {
    info.serial = FoldFileSystemId(answer.fileSystemId);
  }
  info.flags = FileSystemFlagsOf(slot.mount.fileSystem);
  return true;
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
  FillOrigin(*slot, origin);
  return origin;
}

// Fills origin in place (its strings reused).
void LinuxDriveSystem::FillOrigin(const Slot& slot, DriveOrigin& origin) {
  if (slot.mount.id != 0) {
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), slot.mount.id).ptr;
    origin.identity.assign(std::begin(digits), end);
  } else {
    origin.identity.assign(slot.mount.target);
  }
  origin.source.assign(slot.mount.source);
  origin.fileSystem.assign(slot.mount.fileSystem);
  origin.device = static_cast<std::uint64_t>(slot.mount.devno);
  origin.uuid.assign(slot.uuid);
  origin.allFreeBytes.reset();
  origin.inodes.reset();
  origin.readOnly = false;
  // Only what this survey has already asked: a drive never probed is not probed for this.
  const int index = IndexOf(slot);
  if (prober_.AskedThisPass(index) && prober_.StatusOf(index) == Status::kMeasured && AnswerOf(slot).sizesRead) {
    const MountProbeResult& figures = AnswerOf(slot);
    origin.allFreeBytes = figures.allFreeBytes;
    // A file system that keeps no inode count (vfat, btrfs) reports none.
    if (figures.files > 0) origin.inodes = DriveInodes{figures.files, figures.filesFree};
    origin.readOnly = figures.readOnly;
  }
}

// The drives after Z: as this survey found them; the entries (and their strings) are reused.
const std::vector<UnletteredDrive>& LinuxDriveSystem::UnletteredDrives() {
  unlettered_.resize(unletteredSlots_.size());
  for (std::size_t i = 0; i < unletteredSlots_.size(); ++i)
    Describe(slots_[static_cast<std::size_t>(unletteredSlots_[i])], unlettered_[i]);
  return unlettered_;
}

// What the letter queries answer for a lettered drive. Removable and CD-ROM drives not asked
// ahead are not probed: the caller leaves them out.
void LinuxDriveSystem::Describe(Slot& slot, UnletteredDrive& drive) {
  drive.rootFolder.assign(slot.mount.target);
  drive.type = TypeOf(slot);
  const bool examined = askEveryDriveAhead_ || !IsExaminedOnlyWhenAsked(slot.kind);
  drive.reachCode = examined ? FirstEntryOf(slot) : kNotReady;
  const MountProbeResult* figures = examined && !IsUnreachableCode(drive.reachCode) ? FiguresOf(slot) : nullptr;
  drive.totalBytes = figures ? std::optional(figures->totalBytes) : std::nullopt;
  drive.freeBytesForCaller = figures ? std::optional(figures->freeBytes) : std::nullopt;
  if (!drive.volume) drive.volume.emplace();
  if (!examined || IsUnreachableCode(drive.reachCode) || !FillVolume(slot, *drive.volume)) drive.volume.reset();
  FillOrigin(slot, drive.origin);
}

const MountEntry* LinuxDriveSystem::MountOf(char letter) const {
  if (letter < 'A' || letter > 'Z') return nullptr;
  const int slot = slotOfLetter_[static_cast<std::size_t>(letter - 'A')];
  return slot == kNoMount ? nullptr : &slots_[static_cast<std::size_t>(slot)].mount;
}

int LinuxDriveSystem::KindOf(char letter) {
  Slot* slot = SlotOf(letter);
  if (!slot) return kDriveNoRootDir;
  EnsureKind(*slot);
  return slot->kind;
}

LinuxDriveSystem::Slot* LinuxDriveSystem::SlotOf(char letter) {
  if (letter < 'A' || letter > 'Z') return nullptr;
  const int slot = slotOfLetter_[static_cast<std::size_t>(letter - 'A')];
  return slot == kNoMount ? nullptr : &slots_[static_cast<std::size_t>(slot)];
}

// Gives the slot this survey's mount; what was learnt about an earlier mount is dropped.
void LinuxDriveSystem::TakeMount(Slot& slot, const MountEntry& mount) {
  if (!slot.used || !IsSameMount(slot.mount, mount)) {
    slot.kindKnown = false;
    slot.namesKnown = false;
  }
  slot.used = true;
  slot.key = ProbeKeyOf(mount);
  CopyMount(slot.mount, mount);
  slot.live = !anotherMachine_ || IsLiveMount(mount);
}

// Whether this machine has the mount now: the same id, device and folder in its own table (read
// once per survey of another machine's table).
bool LinuxDriveSystem::IsLiveMount(const MountEntry& mount) {
  if (mount.id == 0) return false;
  if (!liveRead_) {
    liveRead_ = true;
    MountTableReader live("/proc/self/mountinfo");
    live.Read(liveMounts_);
  }
  return std::any_of(liveMounts_.begin(), liveMounts_.end(), [&](const MountEntry& here) {
    return here.id == mount.id && here.devno == mount.devno && here.target == mount.target;
  });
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
  const bool stuckElsewhere =
      slot.live && !ours && notes_.HoldsStuck(slot.mount.id, static_cast<std::uint64_t>(slot.mount.devno));
  prober_.Ask(IndexOf(slot), slot.key, request_, stuckElsewhere, slot.kind == kDriveRemote, slot.live);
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
  return slot ? FiguresOf(*slot) : nullptr;
}

const MountProbeResult* LinuxDriveSystem::FiguresOf(Slot& slot) {
  if (EnsureAnswer(slot) != Status::kMeasured) return nullptr;
  const MountProbeResult& answer = AnswerOf(slot);
  return answer.sizesRead ? &answer : nullptr;
}

}  // namespace quarvelin
