#include "settings/profile_file.h"

#include <stdexcept>
#include <utility>

#include "settings/profile_integer.h"
#include "settings/profile_text.h"

namespace quarvelin {

ProfileFile::ProfileFile(SettingsStorage& storage, std::string path) : storage_(storage), path_(std::move(path)) {
  SettingsStorage::Loaded file = storage_.Load(path_);
  outcome_ = file.outcome;
  if (outcome_ == SettingsStorage::LoadOutcome::Loaded) text_ = std::move(file.content);
}

std::int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
  const auto text = FindProfileValue(text_, section, key);
  if (!text) return fallback;
  return ParseProfileInteger(*text).value_or(fallback);
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  text_ = WithProfileValue(text_, section, key, std::to_string(value));
}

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
