/*
 * Holds one settings file as text: the constructor loads it, reads parse values from the text on
 * each call, and writes replace the text in memory. Nothing reaches the storage until Save, so
 * edits not followed by Save are lost with the object.
 */
#include "settings/profile_file.h"

#include <stdexcept>
#include <utility>

#include "settings/profile_integer.h"

namespace quarvelin {

ProfileFile::ProfileFile(SettingsStorage& storage, std::string path) : storage_(storage), path_(std::move(path)) {
  SettingsStorage::Loaded file = storage_.Load(path_);
  outcome_ = file.outcome;
  // With any other outcome the text stays empty, so reads find no key; the outcome is kept because
  // Save depends on it.
  if (outcome_ == SettingsStorage::LoadOutcome::Loaded) text_ = std::move(file.content);
}

std::int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback,
                                      SectionCase sectionCase) const {
  return FindInteger(section, key, sectionCase).value_or(fallback);
}

std::optional<std::int32_t> ProfileFile::FindInteger(std::string_view section, std::string_view key,
                                                     SectionCase sectionCase) const {
  const auto text = FindProfileValue(text_, section, key, sectionCase);
  if (!text) return std::nullopt;
  return ParseProfileInteger(*text);
}

std::optional<std::int32_t> ProfileFile::FindSectionInteger(const ProfileSection& section, std::string_view key) {
  const auto text = FindSectionValue(section.lines, key);
  if (!text) return std::nullopt;
  return ParseProfileInteger(*text);
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value,
                               SectionCase sectionCase) {
  // The edited copy takes the place of the old text, so views from SectionNames or Sections must
  // not be used afterwards.
  text_ = WithProfileValue(text_, section, key, std::to_string(value), sectionCase);
}

void ProfileFile::RemoveKey(std::string_view section, std::string_view key, SectionCase sectionCase,
                            EmptiedSection emptied) {
  text_ = WithoutProfileKey(text_, section, key, sectionCase, emptied);
}

// An unreadable file fails here without Replace being called; edits made in memory until then
// raise no error.
void ProfileFile::Save() {
  // A file that is there but cannot be read would lose its other lines if written over.
  const bool written = outcome_ != SettingsStorage::LoadOutcome::Unreadable && storage_.Replace(path_, text_);
  if (written) return;
  // Only a file left as it was is reported as the plain failure, which reads as nothing changed.
  if (!storage_.LeftUnchanged())
    throw std::runtime_error("Unable to write to " + path_ + ". It was rewritten only in part: check its settings.");
  throw std::runtime_error("Unable to write to " + path_);
}

}  // namespace quarvelin
