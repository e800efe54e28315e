/*
 * Keeps per-drive preferences in two maps, one by UUID and one by mount point, and converts
 * between a drive's identity and its persistent key. A non-empty UUID decides alone which map is
 * used, so a drive with a UUID is not looked up by its mount point as well. The getters go through
 * Find and add nothing; the setters go through Entry, which creates what is missing.
 */
#include "settings/drive_preferences.h"

#include <algorithm>

#include "settings/setting_declarations.h"

namespace quarvelin {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string DriveKey(DriveIdentity drive) {
  if (drive.uuid.empty()) return std::string(drive.mountPoint);
  std::string key(settings::kUuidKeyPrefix);
  for (const char c : drive.uuid) key.push_back(LowerAscii(c));
  return key;
}

DriveIdentity IdentityOfKey(std::string_view key) {
  if (key.starts_with(settings::kUuidKeyPrefix)) return {key.substr(settings::kUuidKeyPrefix.size()), {}};
  return {{}, key};
}

CheckLevels CheckLevelsFor(int warningLevel) {
  const int level = std::clamp(warningLevel, 0, 100);
  // Adding 1 before halving rounds up: 85 gives 85 + 16 / 2 = 93, and 100 gives 100 for both
  // levels.
  return {level, level + (100 - level + 1) / 2};
}

bool DrivePreferences::CaseBlindLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

const DrivePreference* DrivePreferences::Find(DriveIdentity drive) const {
  if (!drive.uuid.empty()) {
    const auto found = byUuid_.find(drive.uuid);
    return found == byUuid_.end() ? nullptr : &found->second;
  }
  const auto found = byMountPoint_.find(drive.mountPoint);
  return found == byMountPoint_.end() ? nullptr : &found->second;
}

DrivePreference& DrivePreferences::Entry(DriveIdentity drive) {
  if (!drive.uuid.empty()) {
    const auto found = byUuid_.find(drive.uuid);
    if (found != byUuid_.end()) return found->second;
    // DriveKey lowers the case and the prefix is cut off again, so new entries are stored in lower
    // case whichever spelling came first.
    return byUuid_[DriveKey({drive.uuid, {}}).substr(settings::kUuidKeyPrefix.size())];
  }
  const auto found = byMountPoint_.find(drive.mountPoint);
  if (found != byMountPoint_.end()) return found->second;
  return byMountPoint_[std::string(drive.mountPoint)];
}

std::optional<int> DrivePreferences::OwnLevel(DriveIdentity drive) const {
  const DrivePreference* preference = Find(drive);
  return preference != nullptr ? preference->warningLevel : std::nullopt;
}

int DrivePreferences::WarningLevel(DriveIdentity drive, int commonLevel) const {
  return OwnLevel(drive).value_or(commonLevel);
}

bool DrivePreferences::Hidden(DriveIdentity drive) const {
  const DrivePreference* preference = Find(drive);
  return preference != nullptr && preference->hidden;
}

bool DrivePreferences::AnyHidden() const {
  const auto hidden = [](const auto& entry) { return entry.second.hidden; };
  return std::any_of(byUuid_.begin(), byUuid_.end(), hidden) ||
         std::any_of(byMountPoint_.begin(), byMountPoint_.end(), hidden);
}

void DrivePreferences::SetOwnLevel(DriveIdentity drive, std::optional<int> level) {
  if (level) level = settings::kDriveWarningLevel.Clamp(*level);
  // Clearing the level of an unknown drive creates no entry. A known drive's entry stays even when
  // it is back to the defaults, because ForEach must still visit it.
  if (level || Find(drive) != nullptr) Entry(drive).warningLevel = level;
}

void DrivePreferences::SetHidden(DriveIdentity drive, bool hidden) {
  if (hidden || Find(drive) != nullptr) Entry(drive).hidden = hidden;
}

}  // namespace quarvelin
