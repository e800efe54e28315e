#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/drive_system.h"

namespace quarvelin::testing {

// Where a scripted drive raises a failure while it is measured.
enum class MeasureFault { kNone, kOnTotal, kOnFree, kOnVolumeInfo };

// One drive of a scripted machine. Declare drives positionally, trailing fields optional:
//   {'C', kDriveFixed, kEntryFound, 100 << 20, 40 << 20, "SYSTEM", "NTFS", 0x1234ABCD, kSupportsSparseFiles}
// A size of nullopt makes its query fail; volumeInfoFails makes the volume query fail.
struct ScriptedDrive {
  ScriptedDrive(char driveLetter, int driveType = kDriveFixed, int reach = kEntryFound,
                std::optional<std::int64_t> total = 0, std::optional<std::int64_t> available = 0,
                std::string volumeLabel = {}, std::string volumeFileSystem = {}, std::uint32_t volumeSerial = 0,
                std::uint32_t volumeFlags = 0, bool volumeFails = false,
                MeasureFault measureFault = MeasureFault::kNone)
      : letter(driveLetter),
        type(driveType),
        reachCode(reach),
        totalBytes(total),
        freeBytes(available),
        label(std::move(volumeLabel)),
        fileSystem(std::move(volumeFileSystem)),
        serial(volumeSerial),
        flags(volumeFlags),
        volumeInfoFails(volumeFails),
        fault(measureFault) {}

  char letter;
  int type;
  int reachCode;
  std::optional<std::int64_t> totalBytes;
  std::optional<std::int64_t> freeBytes;
  std::string label;
  std::string fileSystem;
  std::uint32_t serial;
  std::uint32_t flags;
  bool volumeInfoFails;
  MeasureFault fault;
  std::string rootFolder;  // the mount point; empty for none
};

// How often each query was made for one letter.
struct DriveCalls {
  int driveType = 0;
  int findFirst = 0;
  int totalBytes = 0;
  int freeBytes = 0;
  int volumeInfo = 0;
  int Media() const { return findFirst + totalBytes + freeBytes + volumeInfo; }
};

// A drive table given by the test. Drives can be added, changed and removed between surveys.
class ScriptedDriveSystem : public DriveSystem {
 public:
  ScriptedDriveSystem() = default;
  ScriptedDriveSystem(std::initializer_list<ScriptedDrive> drives) : drives_(drives) {}

  void Add(const ScriptedDrive& drive) {
    Remove(drive.letter);
    drives_.push_back(drive);
  }
  void Remove(char letter) {
    std::erase_if(drives_, [&](const ScriptedDrive& d) { return d.letter == letter; });
  }
  // The drive of that letter; throws when there is none.
  ScriptedDrive& Drive(char letter) {
    if (auto* drive = Find(letter)) return *drive;
    throw std::out_of_range("no scripted drive with this letter");
  }

  const DriveCalls& Calls(char letter) const { return calls_.at(Index(letter)); }
  int maskReads = 0;
  unsigned errorMode = 0;
  int errorModeChanges = 0;
  // Media queries made while the critical-error dialogs were not switched off.
  int queriesWithDialogsOn = 0;

  std::uint32_t LogicalDrives() override {
    ++maskReads;
    std::uint32_t mask = 0;
    for (const auto& drive : drives_) mask |= std::uint32_t{1} << Index(drive.letter);
    return mask;
  }

  int DriveTypeOf(char letter) override {
    ++calls_.at(Index(letter)).driveType;
    const auto* drive = Find(letter);
    return drive ? drive->type : kDriveNoRootDir;
  }

  unsigned SetErrorMode(unsigned mode) override {
    ++errorModeChanges;
    const unsigned previous = errorMode;
    errorMode = mode;
    return previous;
  }

  int FindFirstEntry(char letter) override {
    NoteMediaQuery(letter).findFirst++;
    const auto* drive = Find(letter);
    return drive ? drive->reachCode : kPathNotFound;
  }

  std::optional<std::int64_t> TotalBytes(char letter) override {
    NoteMediaQuery(letter).totalBytes++;
    const auto* drive = Find(letter);
    if (!drive) return std::nullopt;
    if (drive->fault == MeasureFault::kOnTotal) throw std::runtime_error("total size query failed");
    return drive->totalBytes;
  }

  std::optional<std::int64_t> FreeBytesForCaller(char letter) override {
    NoteMediaQuery(letter).freeBytes++;
    const auto* drive = Find(letter);
    if (!drive) return std::nullopt;
    if (drive->fault == MeasureFault::kOnFree) throw std::runtime_error("free size query failed");
    return drive->freeBytes;
  }

  std::optional<VolumeInformation> VolumeInfo(char letter) override {
    NoteMediaQuery(letter).volumeInfo++;
    const auto* drive = Find(letter);
    if (!drive || drive->volumeInfoFails) return std::nullopt;
    if (drive->fault == MeasureFault::kOnVolumeInfo) throw std::runtime_error("volume query failed");
    return VolumeInformation{drive->label, drive->fileSystem, drive->serial, drive->flags};
  }

  std::string RootFolder(char letter) override {
    const auto* drive = Find(letter);
    return drive ? drive->rootFolder : std::string();
  }

  // Why no drive can be measured; empty while drives can be.
  std::string measuringFailure;
  std::string MeasuringFailure() override { return measuringFailure; }

  // What the system knows of the mounts behind letters; none where a letter has no entry.
  std::map<char, DriveOrigin> origins;
  std::optional<DriveOrigin> OriginOf(char letter) override {
    const auto found = origins.find(letter);
    return found == origins.end() ? std::nullopt : std::optional<DriveOrigin>(found->second);
  }

  // The drives after Z:.
  std::vector<UnletteredDrive> unlettered;
  const std::vector<UnletteredDrive>& UnletteredDrives() override { return unlettered; }

 private:
  static std::size_t Index(char letter) {
    if (letter < 'A' || letter > 'Z') throw std::out_of_range("drive letter outside A..Z");
    return static_cast<std::size_t>(letter - 'A');
  }
  ScriptedDrive* Find(char letter) {
    for (auto& drive : drives_)
      if (drive.letter == letter) return &drive;
    return nullptr;
  }
  DriveCalls& NoteMediaQuery(char letter) {
    if ((errorMode & kFailCriticalErrors) == 0) ++queriesWithDialogsOn;
    return calls_.at(Index(letter));
  }

  std::vector<ScriptedDrive> drives_;
  std::array<DriveCalls, kDriveLetterCount> calls_{};
};

}  // namespace quarvelin::testing
