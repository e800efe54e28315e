#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_storage.h"
#include "settings/profile_text.h"

namespace quarvelin {

// Integer values of one profile file. The file is read once, when the object is made; writes edit
// that text in memory, and Save replaces the file with it in one step.
class ProfileFile {
 public:
  ProfileFile(SettingsStorage& storage, std::string path);

  // The key's value, or fallback when the file, section or key is missing or the value is no integer.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback,
                           SectionCase sectionCase = SectionCase::kIgnored) const;
  // The key's value; nothing when the file, section or key is missing or the value is no integer.
  std::optional<std::int32_t> FindInteger(std::string_view section, std::string_view key,
                                          SectionCase sectionCase = SectionCase::kIgnored) const;
  // Sets the value, in decimal, in the text held in memory.
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value,
                    SectionCase sectionCase = SectionCase::kIgnored);
  // Removes the key's line from the text held in memory (see WithoutProfileKey).
  void RemoveKey(std::string_view section, std::string_view key, SectionCase sectionCase = SectionCase::kIgnored,
                 EmptiedSection emptied = EmptiedSection::kDropped);
  // The names of the sections, in the file's order; valid until the next write.
  std::vector<std::string_view> SectionNames() const { return ProfileSectionNames(text_); }
  // The sections with their lines, in the file's order; valid until the next write.
  std::vector<ProfileSection> Sections() const { return ProfileSections(text_); }
  // The integer value of key among a section's lines (from Sections), as FindInteger reads it.
  static std::optional<std::int32_t> FindSectionInteger(const ProfileSection& section, std::string_view key);
  // Replaces the file with the text as edited. Throws std::runtime_error "Unable to write to <path>"
  // on failure, when the file is left as it was; when a failure left it changed (a rewrite in place
  // stopped half-way), the message says so.
  void Save();

 private:
  SettingsStorage& storage_;
  std::string path_;
  SettingsStorage::LoadOutcome outcome_;
  std::string text_;
};

}  // namespace quarvelin
