#include "settings/profile_file.h"

#include <stdexcept>
#include <utility>

#include "settings/profile_integer.h"
#include "settings/profile_text.h"

namespace quarvelin {

ProfileFile::ProfileFile(SettingsStorage& storage, std::string path) : storage_(storage), path_(std::move(path)) {}

std::int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) {
  const SettingsStorage::Loaded file = storage_.Load(path_);
  if (file.outcome != SettingsStorage::LoadOutcome::Loaded) return fallback;
  const auto text = FindProfileValue(file.content, section, key);
  if (!text) return fallback;
  return ParseProfileInteger(*text).value_or(fallback);
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  const SettingsStorage::Loaded file = storage_.Load(path_);
  // A file that is there but cannot be read would lose its other lines if written over.
  if (file.outcome == SettingsStorage::LoadOutcome::Unreadable) FailWrite();
  const std::string updated = WithProfileValue(file.content, section, key, std::to_string(value));
  if (!storage_.Replace(path_, updated)) FailWrite();
}

void ProfileFile::FailWrite() const { throw std::runtime_error("Unable to write to " + path_); }

}  // namespace quarvelin
