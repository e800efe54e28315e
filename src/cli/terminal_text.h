#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Texts from the machine (mount points, labels, sources) made safe for a terminal or a monitoring
// core, and measured in the cells a terminal gives them.
namespace quarvelin {

// The length of the valid UTF-8 sequence at the start of text (not empty), or 0.
std::size_t Utf8Length(std::string_view text);

enum class TextUse {
  kTerminal,   // a table cell: what a terminal would act on becomes "?"
  kMonitoring  // a plugin's status line and perfdata: "|" (where a core cuts the perfdata off) too
};

// Control characters (C0, DEL, C1), bidirectional controls (U+202A-U+202E, U+2066-U+2069) and each
// byte that is not part of valid UTF-8 become "?", as df writes them; the rest stays as it is.
std::string SafeText(std::string_view text, TextUse use = TextUse::kTerminal);

// A JSON text (valid UTF-8, as a JSON writer makes it) with each character SafeText replaces that
// JSON leaves raw (DEL, C1 and bidirectional controls) written as a JSON escape (backslash, u, four hex digits), as
// JSON writes the C0 controls: what a reader parses stays the same, a terminal acts on none of it.
std::string JsonWithControlsEscaped(std::string_view json);

// The cells a terminal gives a safe text: two for East Asian wide characters, none for combining marks.
std::size_t CellWidth(std::string_view text);

// The byte length of the longest start of a safe text that takes at most cells cells.
std::size_t BytesWithinCells(std::string_view text, std::size_t cells);
// The byte offset from which the rest of a safe text takes at most cells cells.
std::size_t TailWithinCells(std::string_view text, std::size_t cells);

}  // namespace quarvelin
