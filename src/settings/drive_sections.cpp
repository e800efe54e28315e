#include "settings/drive_sections.h"

#include <algorithm>
#include <set>

#include "settings/setting_declarations.h"

namespace quarvelin {
namespace {

using settings::kDriveHidden;
using settings::kDriveSectionPrefix;
using settings::kDriveWarningLevel;
using settings::kUuidKeyPrefix;

bool StorableUuid(std::string_view uuid) {
  const auto allowed = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
           c == '.' || c == ':';
  };
  return !uuid.empty() && std::all_of(uuid.begin(), uuid.end(), allowed);
}

bool StorableMountPoint(std::string_view path) {
  const auto breaksHeader = [](char c) { return c == '\n' || c == '\r' || c == ']'; };
  return path.starts_with('/') && std::none_of(path.begin(), path.end(), breaksHeader) && !path.ends_with(' ') &&
         !path.ends_with('\t');
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

SectionCase SectionCaseOf(std::string_view key) {
  return IdentityOfKey(key).uuid.empty() ? SectionCase::kExact : SectionCase::kIgnored;
}

std::optional<int> StoredLevel(const ProfileFile& file, std::string_view section, SectionCase sectionCase) {
  const auto level = file.FindInteger(section, kDriveWarningLevel.key, sectionCase);
  if (!level || *level != kDriveWarningLevel.Clamp(*level)) return std::nullopt;
  return *level;
}

bool StoredHidden(const ProfileFile& file, std::string_view section, SectionCase sectionCase) {
  return file.FindInteger(section, kDriveHidden.key, sectionCase).value_or(0) != 0;
}

// An emptied section is dropped only where no later section of the drive would then take its place.
EmptiedSection EmptiedSectionOf(const ProfileFile& file, std::string_view key) {
  const auto names = file.SectionNames();
  const auto ofKey = [key](std::string_view name) { return DriveKeyOfSection(name) == key; };
  return std::count_if(names.begin(), names.end(), ofKey) > 1 ? EmptiedSection::kKept : EmptiedSection::kDropped;
}

}  // namespace

std::optional<std::string> DriveSectionName(std::string_view key) {
  const DriveIdentity drive = IdentityOfKey(key);
  if (drive.uuid.empty() ? !StorableMountPoint(drive.mountPoint) : !StorableUuid(drive.uuid)) return std::nullopt;
  std::string name(kDriveSectionPrefix);
  return name.append(key);
}

std::optional<std::string> DriveKeyOfSection(std::string_view sectionName) {
  const std::size_t prefix = kDriveSectionPrefix.size();
  if (StartsWithIgnoringCase(sectionName, std::string(kDriveSectionPrefix).append(kUuidKeyPrefix))) {
    const std::string_view uuid = sectionName.substr(prefix + kUuidKeyPrefix.size());
    if (!StorableUuid(uuid)) return std::nullopt;
    return DriveKey({uuid, {}});
  }
  if (!sectionName.starts_with(kDriveSectionPrefix)) return std::nullopt;
  const std::string_view mountPoint = sectionName.substr(prefix);
  if (!StorableMountPoint(mountPoint)) return std::nullopt;
  return std::string(mountPoint);
}

DrivePreferences DrivePreferencesIn(const ProfileFile& file) {
  DrivePreferences drives;
  std::set<std::string, std::less<>> seen;
  for (const std::string_view name : file.SectionNames()) {
    const auto key = DriveKeyOfSection(name);
    if (!key || !seen.insert(*key).second) continue;
    const SectionCase sectionCase = SectionCaseOf(*key);
    const DriveIdentity drive = IdentityOfKey(*key);
    drives.SetOwnLevel(drive, StoredLevel(file, name, sectionCase));
    drives.SetHidden(drive, StoredHidden(file, name, sectionCase));
  }
  return drives;
}

void WriteDrivePreferences(ProfileFile& file, const DrivePreferences& drives) {
  drives.ForEach([&file](std::string_view key, const DrivePreference& preference) {
    const auto section = DriveSectionName(key);
    if (!section) return;
    const SectionCase sectionCase = SectionCaseOf(key);
    if (StoredLevel(file, *section, sectionCase) != preference.warningLevel) {
      if (preference.warningLevel)
        file.WriteInteger(*section, kDriveWarningLevel.key, *preference.warningLevel, sectionCase);
      // A later duplicate of the key would count once the first is gone: every one goes.
      while (!preference.warningLevel && StoredLevel(file, *section, sectionCase))
        file.RemoveKey(*section, kDriveWarningLevel.key, sectionCase, EmptiedSectionOf(file, key));
    }
    if (StoredHidden(file, *section, sectionCase) != preference.hidden) {
      if (preference.hidden) file.WriteInteger(*section, kDriveHidden.key, 1, sectionCase);
      while (!preference.hidden && StoredHidden(file, *section, sectionCase))
        file.RemoveKey(*section, kDriveHidden.key, sectionCase, EmptiedSectionOf(file, key));
    }
  });
}

}  // namespace quarvelin
