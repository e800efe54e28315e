#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of a profile (INI) file, read and edited the way the Windows profile calls do:
// section and key names match without regard to case, blanks around names and values do not count,
// the first of two equal sections or keys is the one used, lines starting with ';' are comments.
// A line ends at LF, CRLF or a lone CR; the last line may have no line end.
// Editing changes only the bytes it must; every other byte, the line ending included, stays as it was.
namespace quarvelin {

// How a section's name is matched: without regard to case (the profile rule), or exactly (for names
// that hold a case-sensitive path).
enum class SectionCase { kIgnored, kExact };

// The text without the spaces and tabs around it.
std::string_view TrimBlanks(std::string_view text);

// The value of key in section, without its surrounding blanks; nothing when the section or the key
// is missing.
std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section, std::string_view key,
                                                 SectionCase sectionCase = SectionCase::kIgnored);

// The text with key in section set to value: an existing value is replaced in place, a missing key
// is added after the last non-blank line of its section, a missing section is added at the end.
std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value, SectionCase sectionCase = SectionCase::kIgnored);

// The text without the line of key in section (the one FindProfileValue reads); a section left with
// nothing but blank lines loses its header line too, unless told to keep it. Every other byte stays
// as it was.
enum class EmptiedSection { kDropped, kKept };
std::string WithoutProfileKey(std::string_view text, std::string_view section, std::string_view key,
                              SectionCase sectionCase = SectionCase::kIgnored,
                              EmptiedSection emptied = EmptiedSection::kDropped);

// The names of the file's sections in their order, without the blanks around them, repeats included.
std::vector<std::string_view> ProfileSectionNames(std::string_view text);

// A section as one pass over the text finds it: its name (as ProfileSectionNames gives it) and its
// lines, from the one after its header up to the next header.
struct ProfileSection {
  std::string_view name;
  std::string_view lines;
};
// The file's sections in their order, repeats included.
std::vector<ProfileSection> ProfileSections(std::string_view text);
// The value of key among one section's lines, as FindProfileValue reads it from that section.
std::optional<std::string_view> FindSectionValue(std::string_view lines, std::string_view key);

}  // namespace quarvelin
