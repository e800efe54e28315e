#include "settings/drive_sections.h"

#include <algorithm>
#include <map>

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

// A level as a drive's section holds it: nothing where it is missing, no integer or out of range.
std::optional<int> LevelIn(std::optional<std::int32_t> level) {
  if (!level || *level != kDriveWarningLevel.Clamp(*level)) return std::nullopt;
  return *level;
}

// Each drive's first section (the one that counts), found in one pass over the file. Valid until
// the file is written.
using FirstDriveSections = std::map<std::string, ProfileSection, std::less<>>;

FirstDriveSections FirstDriveSectionsIn(const ProfileFile& file) {
  FirstDriveSections sections;
  for (const ProfileSection& section : file.Sections())
    if (auto key = DriveKeyOfSection(section.name)) sections.try_emplace(std::move(*key), section);
  return sections;
}

DrivePreference PreferenceIn(const ProfileSection& section) {
  return {LevelIn(ProfileFile::FindSectionInteger(section, kDriveWarningLevel.key)),
          ProfileFile::FindSectionInteger(section, kDriveHidden.key).value_or(0) != 0};
}

std::optional<int> StoredLevel(const ProfileFile& file, std::string_view section, SectionCase sectionCase) {
  return LevelIn(file.FindInteger(section, kDriveWarningLevel.key, sectionCase));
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
  if (StartsWithIgnoringCase(sectionName, kDriveSectionPrefix) &&
      StartsWithIgnoringCase(sectionName.substr(prefix), kUuidKeyPrefix)) {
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
  for (const auto& [key, section] : FirstDriveSectionsIn(file)) {
    const DrivePreference preference = PreferenceIn(section);
    const DriveIdentity drive = IdentityOfKey(key);
    drives.SetOwnLevel(drive, preference.warningLevel);
    drives.SetHidden(drive, preference.hidden);
  }
  return drives;
}

// Drives whose file reads as their preferences cost a look-up in one pass over the file; only a
// changed drive's edits go through the file's text again.
void WriteDrivePreferences(ProfileFile& file, const DrivePreferences& drives) {
  std::optional<FirstDriveSections> stored;
  drives.ForEach([&file, &stored](std::string_view key, const DrivePreference& preference) {
    const auto section = DriveSectionName(key);
    if (!section) return;
    if (!stored) stored = FirstDriveSectionsIn(file);
    const auto found = stored->find(key);
    if ((found != stored->end() ? PreferenceIn(found->second) : DrivePreference{}) == preference) return;
    stored.reset();  // the edits below move the text the sections point into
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
