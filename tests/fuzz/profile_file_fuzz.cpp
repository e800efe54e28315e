// Fuzz target for the settings file's reader and editor, with any file content:
// - reading the eight settings does no harm;
// - writing one key gives that value back, changes the file in one place only and leaves every
//   other key's value as it was;
// - a save of the eight settings reads back as the eight values saved, and saving again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "fake_settings_target.h"
#include "memory_settings_storage.h"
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

}  // namespace
}  // namespace quarvelin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::string_view key : quarvelin::kKeys) quarvelin::CheckWriteOfOneKey(text, key);
  quarvelin::CheckSave(text);
  return 0;
}
