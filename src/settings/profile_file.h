#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/settings_storage.h"

namespace quarvelin {

// Integer values of one profile file, each read or written on its own. Every call goes to the file
// afresh; nothing is kept between calls.
class ProfileFile {
 public:
  ProfileFile(SettingsStorage& storage, std::string path);

  // The key's value, or fallback when the file, section or key is missing or the value is no integer.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback);
  // Writes the value in decimal. Throws std::runtime_error "Unable to write to <path>" on failure;
  // the file is then left as it was.
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

 private:
  [[noreturn]] void FailWrite() const;

  SettingsStorage& storage_;
  std::string path_;
};

}  // namespace quarvelin
