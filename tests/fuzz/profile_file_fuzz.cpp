// Fuzz target for the settings file's reader and editor, with any file content:
// - reading the eight settings does no harm;
// - writing one key gives that value back, changes the file in one place only and leaves every
//   other key's value as it was;
// - a save of the eight settings reads back as the eight values saved, and saving again changes nothing;
// - the drives' sections read and saved back unchanged change no byte; a drive's preferences set or
//   cleared read back as set, leave the eight settings as they were, and saving again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "fake_settings_target.h"
#include "memory_settings_storage.h"
#include "settings/drive_sections.h"
#include "settings/profile_file.h"
#include "settings/profile_integer.h"
#include "settings/profile_text.h"
#include "settings/settings_file.h"

namespace quarvelin {
namespace {

constexpr std::string_view kSection = "Options";
constexpr std::string_view kKeys[] = {"Warning Level", "Refresh Speed", "Details", "Smooth Movement",
                                      "On Top",        "Top",           "Left",    "AlphaBlend"};
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
const std::string kPath = "/fuzz/quarvelin.ini";

void Require(bool holds) {
  if (!holds) std::abort();
}

// Whether after is before with one stretch of at most replaced bytes swapped for others.
bool ChangedInOnePlace(std::string_view before, std::string_view after, std::size_t replaced) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  return prefix + suffix + replaced >= before.size();
}

void CheckWriteOfOneKey(std::string_view text, std::string_view key) {
  const auto old = FindProfileValue(text, kSection, key);
  const std::string after = WithProfileValue(text, kSection, key, "-2147483648");
  const auto found = FindProfileValue(after, kSection, key);
  Require(found && ParseProfileInteger(*found) == kMin);
  Require(ChangedInOnePlace(text, after, old ? old->size() : 0));
  for (std::string_view other : kKeys) {
    if (other != key) Require(FindProfileValue(after, kSection, other) == FindProfileValue(text, kSection, other));
  }
}

void CheckSave(const std::string& text) {
  MemorySettingsStorage storage;
  storage.files[kPath] = text;
  FakeSettingsTarget read;
  ReadSettings(kPath, read, storage);

  FakeSettingsTarget saving;
  saving.warningLevel = 37;
  saving.refreshSpeed = 7000;
  saving.detailsShown = true;
  saving.smoothMovement = false;
  saving.onTop = true;
  saving.top = kMin;
  saving.left = kMax;
  saving.alphaBlendOn = true;
  WriteSettings(kPath, saving, storage);
  const std::string saved = storage.files[kPath];
  const std::int32_t expected[] = {37, 7000, 1, 0, 1, kMin, kMax, 1};
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    const auto value = FindProfileValue(saved, kSection, kKeys[i]);
    Require(value && ParseProfileInteger(*value) == expected[i]);
  }
  WriteSettings(kPath, saving, storage);
  Require(storage.files[kPath] == saved);
}

// The text after the drives' preferences are written into it.
std::string WithDrives(const std::string& text, const DrivePreferences& drives) {
  MemorySettingsStorage storage;
  storage.files[kPath] = text;
  ProfileFile file(storage, kPath);
  WriteDrivePreferences(file, drives);
  file.Save();
  return storage.files[kPath];
}

DrivePreferences DrivesIn(const std::string& text) {
  MemorySettingsStorage storage;
  storage.files[kPath] = text;
  return DrivePreferencesIn(ProfileFile(storage, kPath));
}

void CheckDriveSections(const std::string& text) {
  DrivePreferences drives = DrivesIn(text);
  Require(WithDrives(text, drives) == text);
  const DriveIdentity changed[] = {{"Ab-12", {}}, {{}, "/fuzz"}, {{}, "/Fuzz"}};
  for (const int round : {0, 1}) {
    for (const DriveIdentity& drive : changed) {
      drives.SetOwnLevel(drive, round == 0 ? std::optional<int>(77) : std::nullopt);
      drives.SetHidden(drive, round == 0);
    }
    const std::string after = WithDrives(text, drives);
    const DrivePreferences reread = DrivesIn(after);
    for (const DriveIdentity& drive : changed) {
      Require(reread.OwnLevel(drive) == drives.OwnLevel(drive));
      Require(reread.Hidden(drive) == drives.Hidden(drive));
    }
    for (std::string_view key : kKeys)
      Require(FindProfileValue(after, kSection, key) == FindProfileValue(text, kSection, key));
    Require(WithDrives(after, drives) == after);
  }
}

}  // namespace
}  // namespace quarvelin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::string_view key : quarvelin::kKeys) quarvelin::CheckWriteOfOneKey(text, key);
  quarvelin::CheckSave(text);
  quarvelin::CheckDriveSections(text);
  return 0;
}
