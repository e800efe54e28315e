/*
 * Builds the list of drives in use, sums the fixed ones and turns a drive into its text record.
 * CollectDrives walks the letters first, then the drives without one; both kinds are boiled down
 * to an Answers, from which the same Take helpers fill a Drive. The list passed in is reused, so
 * its entries may still hold an earlier drive and the helpers must overwrite or reset their
 * fields. Their order matters: TypeDrive sets unreachable, which TakeOrigin and TakeSizes read,
 * and TakeOwnLabel needs the volume name and mount point already set.
 */
#include "drives/drive.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "drives/drive_kinds.h"
#include "drives/drive_record.h"
#include "drives/measurable_sizes.h"
#include "drives/size_texts.h"

namespace quarvelin {
namespace {

constexpr std::int64_t kUnreadable = -1;

// Switches the system's critical-error dialogs off for its lifetime.
class CriticalErrorsOff {
 public:
  explicit CriticalErrorsOff(DriveSystem& system)
      : system_(system), previous_(system.SetErrorMode(kFailCriticalErrors)) {}
  // Runs on both ways out of AskLetter, and also when a query throws, so the earlier error mode
  // comes back.
  ~CriticalErrorsOff() { system_.SetErrorMode(previous_); }
  CriticalErrorsOff(const CriticalErrorsOff&) = delete;
  CriticalErrorsOff& operator=(const CriticalErrorsOff&) = delete;

 private:
  DriveSystem& system_;
  unsigned previous_;
};

bool IsLeftOut(int type, bool includeCdRom, bool includeRemovable) {
  return (type == kDriveCdRom && !includeCdRom) || (type == kDriveRemovable && !includeRemovable);
}

// What the letter queries answered for one drive, before it is typed.
struct Answers {
  bool unreachable = false;
  std::int64_t total = kUnreadable;
  std::int64_t free = kUnreadable;
  std::optional<VolumeInformation> volume;
};

// Sizes and volume texts of a reachable drive. A failure raised on the way makes both sizes
// unreadable; texts already read stay.
void Measure(DriveSystem& system, char letter, Answers& answers) {
  try {
    answers.total = system.TotalBytes(letter).value_or(kUnreadable);
    answers.free = system.FreeBytesForCaller(letter).value_or(kUnreadable);
    // Asked last: if this throws, the two sizes already read are discarded as well.
    answers.volume = system.VolumeInfo(letter);
  } catch (const std::exception&) {
    answers.total = kUnreadable;
    answers.free = kUnreadable;
  }
}

Answers AskLetter(DriveSystem& system, char letter) {
  Answers answers;
  CriticalErrorsOff quiet(system);
  // A: and B: are never touched: asking a floppy drive without a disk is slow.
  if (letter < 'C') {
    // Zero stands for a size not asked for, rather than a failed query; TakeSizes turns the total
    // into 1 byte, which makes 0 KB.
    answers.total = answers.free = 0;
    return answers;
  }
  if (IsUnreachableCode(system.FindFirstEntry(letter))) {
    answers.unreachable = true;
  } else {
    Measure(system, letter, answers);
  }
  return answers;
}

// The volume is read from unlettered itself, not copied.
Answers AnswersOf(const UnletteredDrive& unlettered) {
  Answers answers;
  answers.unreachable = IsUnreachableCode(unlettered.reachCode);
  if (answers.unreachable) return answers;
  answers.total = unlettered.totalBytes.value_or(kUnreadable);
  answers.free = unlettered.freeBytesForCaller.value_or(kUnreadable);
  return answers;
}

void SetText(std::string& field, std::string_view text) { field.assign(text.data(), text.size()); }

void SetFieldText(std::string& field, std::string_view text) {
  field.clear();
  AppendFieldText(field, text);
}

void TypeDrive(Drive& drive, int type, bool unreachable) {
  drive.typeNumber = type;
  drive.unreachable = unreachable;
  drive.kind = KindInfo(type).kind;
  // The sign carries reachability: type 4 gives code 4 when the drive answers and -4 when it does
  // not, while typeNumber stays 4.
  drive.type.code = unreachable ? -std::int64_t{type} : type;
  drive.type.kind = type >= 0 && type <= kDriveRamDisk ? type : kDriveUnknown;
  drive.type.unreachable = unreachable;
  drive.type.fixed = !unreachable && type == kDriveFixed;
}

void TakeVolume(Drive& drive, const VolumeInformation* volume) {
  drive.serialNumber.reset();
  drive.volumeName.clear();
  drive.volumeFileSystem.clear();
  drive.serial.clear();
  if (!volume) return;
  SetFieldText(drive.volumeName, volume->label);
  SetFieldText(drive.volumeFileSystem, volume->fileSystem);
  // The sparse-file flag tells the versions apart: NTFS without it becomes "NTFS v1.1".
  if (volume->fileSystem == "NTFS" && (volume->flags & kSupportsSparseFiles) == 0) drive.volumeFileSystem += " v1.1";
  drive.serialNumber = volume->serial;
  SetText(drive.serial, VolumeSerialText(volume->serial));
}

// The volume's own label: the system names a volume without one by its mount point.
void TakeOwnLabel(Drive& drive) {
  std::string_view name = drive.volumeName;
  // volumeName has been through AppendFieldText, so it is compared with the mount point's field
  // text, not with the raw path.
  if (!drive.mountPoint.empty() && IsFieldTextOf(name, drive.mountPoint)) name = {};
  SetText(drive.label, name);
}

void TakeSizes(Drive& drive, const Answers& answers, const std::optional<std::int64_t>& allFree) {
  // A reachable drive of 0 bytes counts as 1 byte, so the total is never zero here; an unreachable
  // one gets -1 for both figures.
  drive.measuredTotalBytes = answers.unreachable ? kUnreadable : (answers.total == 0 ? 1 : answers.total);
  drive.measuredFreeBytes = answers.unreachable ? kUnreadable : answers.free;
  const std::int64_t totalKb = drive.measuredTotalBytes / 1024;
  const std::int64_t freeKb = drive.measuredFreeBytes / 1024;
  // A query that failed (-1) is no size, though it truncates to 0 KB.
  const bool bytesValid = drive.measuredFreeBytes >= 0 && drive.measuredFreeBytes <= drive.measuredTotalBytes;
  if (drive.unreachable || !bytesValid || !SizesMeasurable(totalKb, freeKb)) {
    drive.totalKb = drive.freeKb = 0;
    drive.bytes.reset();
    return;
  }
  drive.totalKb = totalKb;
  drive.freeKb = freeKb;
  const std::int64_t available = drive.measuredFreeBytes;
  // Free space can include room the caller may not use; without that figure the caller's own free
  // space stands in for it.
  drive.bytes = DriveBytes{drive.measuredTotalBytes, allFree.value_or(available), available};
}

void TakeOrigin(Drive& drive, const DriveOrigin* origin) {
  if (!origin) {
    drive.source.clear();
    drive.uuid.clear();
    drive.device = 0;
    drive.inodes.reset();
    drive.readOnly = false;
    SetText(drive.fileSystem, drive.volumeFileSystem);
    return;
  }
  // An unreachable volume cannot name its file system; the mount table still does.
  if (drive.unreachable && drive.volumeFileSystem.empty()) SetFieldText(drive.volumeFileSystem, origin->fileSystem);
  SetText(drive.source, origin->source);
  SetText(drive.uuid, origin->uuid);
  drive.device = origin->device;
  // Figures of a drive that cannot be reached are stale.
  drive.inodes = drive.unreachable ? std::nullopt : origin->inodes;
  drive.readOnly = !drive.unreachable && origin->readOnly;
  SetText(drive.fileSystem,
          origin->fileSystem.empty() ? std::string_view(drive.volumeFileSystem) : std::string_view(origin->fileSystem));
  // A non-empty identity replaces the one already there, so the caller must set its fallback
  // first: "C:" for a letter, the root folder otherwise.
  if (!origin->identity.empty()) SetText(drive.identity, origin->identity);
}

void FillLettered(Drive& drive, DriveSystem& system, char letter, int type) {
  const Answers answers = AskLetter(system, letter);
  drive.letter = letter;
  drive.drive.assign(1, letter).push_back(':');
  TypeDrive(drive, type, answers.unreachable);
  TakeVolume(drive, answers.volume ? &*answers.volume : nullptr);
  SetText(drive.mountPoint, system.RootFolder(letter));
  const std::optional<DriveOrigin> origin = system.OriginOf(letter);
  drive.identity = drive.drive;
  TakeOrigin(drive, origin ? &*origin : nullptr);
  TakeOwnLabel(drive);
  TakeSizes(drive, answers, origin ? origin->allFreeBytes : std::nullopt);
}

void FillUnlettered(Drive& drive, const UnletteredDrive& unlettered) {
  const Answers answers = AnswersOf(unlettered);
  drive.letter = '\0';
  drive.drive.clear();
  TypeDrive(drive, unlettered.type, answers.unreachable);
  TakeVolume(drive, answers.unreachable || !unlettered.volume ? nullptr : &*unlettered.volume);
  SetText(drive.mountPoint, unlettered.rootFolder);
  SetText(drive.identity, unlettered.rootFolder);
  TakeOrigin(drive, &unlettered.origin);
  TakeOwnLabel(drive);
  TakeSizes(drive, answers, unlettered.origin.allFreeBytes);
}

// The next entry to fill: a reused one while there are, else a new one.
Drive& NextEntry(std::vector<Drive>& drives, std::size_t& used) {
  if (used == drives.size()) drives.emplace_back();
  // The reference holds until the list next grows, so an entry is filled completely before the
  // next one is taken.
  return drives[used++];
}

// Sums held at the largest byte count: only absurd figures reach it.
void AddSaturated(std::int64_t& sum, std::int64_t value) {
  // The builtin stores the wrapped sum on overflow, which the limit then replaces: INT64_MAX plus
  // 1 stays INT64_MAX. The sign of value tells which end was passed.
  if (__builtin_add_overflow(sum, value, &sum)) sum = value < 0 ? INT64_MIN : INT64_MAX;
}

}  // namespace

// UsedPercent takes the free part first, then the total; space the caller cannot use therefore
// counts as used.
int Drive::UsedShare() const { return bytes ? UsedPercent(bytes->available, bytes->total) : 0; }

// A drive with a letter reads like "C: (System)", one without like "/mnt/data (Backup)". The first
// takes volumeName, the second label, which is empty when the name just repeats the mount point.
std::string Drive::Caption() const {
  if (letter == '\0') {
    std::string caption = mountPoint;
    if (!label.empty()) caption.append(" (").append(label).append(")");
    return caption;
  }
  std::string caption = drive;
  if (!volumeName.empty()) caption.append(" (").append(volumeName).append(")");
  return caption;
}

void CollectDrives(DriveSystem& system, std::vector<Drive>& drives, bool includeCdRom, bool includeRemovable) {
  std::size_t used = 0;
  const std::uint32_t mask = system.LogicalDrives();
  for (std::size_t n = 0; n < kDriveLetterCount; ++n) {
    // Bit n stands for the letter n places after A: a mask of 0x14 has bits 2 and 4 set and gives
    // C and E.
    if ((mask & (std::uint32_t{1} << n)) == 0) continue;
    const char letter = static_cast<char>('A' + n);
    const int type = system.DriveTypeOf(letter);
    // Checked before FillLettered, so a drive left out is not asked for its sizes or volume.
    if (IsLeftOut(type, includeCdRom, includeRemovable)) continue;
    FillLettered(NextEntry(drives, used), system, letter, type);
  }
  const std::vector<UnletteredDrive>& afterZ = system.UnletteredDrives();
  // Room for all at once: growing one by one would copy the entries and touch twice the memory.
  drives.reserve(used + afterZ.size());
  for (const UnletteredDrive& unlettered : afterZ) {
    if (IsLeftOut(unlettered.type, includeCdRom, includeRemovable)) continue;
    FillUnlettered(NextEntry(drives, used), unlettered);
  }
  // Drops entries left from a longer earlier list: with five before and three filled now, three
  // remain.
  drives.resize(used);
}

FixedSums SumFixedDrives(const std::vector<Drive>& drives) {
  FixedSums sums;
  for (const Drive& drive : drives) {
    if (!drive.Fixed() || !drive.Measurable()) continue;
    sums.totals.totalKB += drive.totalKb;
    sums.totals.freeKB += drive.freeKb;
    AddSaturated(sums.bytes.total, drive.bytes->total);
    AddSaturated(sums.bytes.free, drive.bytes->free);
    AddSaturated(sums.bytes.available, drive.bytes->available);
  }
  sums.totals.usedKB = sums.totals.totalKB - sums.totals.freeKB;
  // Taken from the sums, so large drives weigh more: 90 of 100 KB and 0 of 900 KB used make 9
  // percent, not the 45 that averaging would give.
  sums.totals.utilizationPercent = static_cast<std::uint8_t>(UsedPercent(sums.totals.freeKB, sums.totals.totalKB));
  return sums;
}

std::string DriveRecordOf(const Drive& drive) {
  if (drive.letter == '\0') return {};
  DriveFacts facts;
  facts.letter = drive.letter;
  facts.type = drive.typeNumber;
  facts.unreachable = drive.unreachable;
  facts.label = drive.volumeName;
  facts.fileSystem = drive.volumeFileSystem;
  facts.serial = drive.serialNumber;
  // The record gets the measured byte figures, including -1 for a failed query, not the KB values
  // that TakeSizes sets to 0.
  facts.totalBytes = drive.measuredTotalBytes;
  facts.freeBytes = drive.measuredFreeBytes;
  return FormatDriveRecord(facts);
}

}  // namespace quarvelin
