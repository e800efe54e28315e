#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text of a profile (INI) file, read and edited the way the Windows profile calls do:
// section and key names match without regard to case, blanks around names and values do not count,
// the first of two equal sections or keys is the one used, lines starting with ';' are comments.
// A line ends at LF, CRLF or a lone CR; the last line may have no line end.
// Editing changes only the bytes it must; every other byte, the line ending included, stays as it was.
namespace quarvelin {

// The text without the spaces and tabs around it.
std::string_view TrimBlanks(std::string_view text);

// The value of key in section, without its surrounding blanks; nothing when the section or the key
// is missing.
std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section, std::string_view key);

// The text with key in section set to value: an existing value is replaced in place, a missing key
// is added after the last non-blank line of its section, a missing section is added at the end.
std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value);

}  // namespace quarvelin
