#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarvelin {

// An integer value of the settings file: blanks around it are ignored; decimal with an optional
// sign, or hexadecimal after "0x", "0X" or "$" (the sign, if any, comes first). Empty text, any other
// text and anything outside the signed 32-bit range give no value.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text);

}  // namespace quarvelin
