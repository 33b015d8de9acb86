// The display's character set: every byte 0 to 255 has its own glyph, shown on
// the host terminal as the Unicode character of the same picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ninthwise {

// The Unicode character showing the glyph of a cell byte (1 is a smiley,
// 27 a left arrow, 128 C-cedilla, 0 and 255 a blank).
char32_t glyph_of(std::uint8_t byte);

// The cell byte whose glyph is this Unicode character, if there is one.
// Plain ASCII maps to itself; typed text goes through here.
std::optional<std::uint8_t> byte_of_glyph(char32_t character);

// The bytes that show each cell byte's glyph in a terminal's character set.
using GlyphBytes = std::array<std::string, 256>;

// A character as UTF-8.
std::string utf8_of(char32_t character);

// Each glyph as a UTF-8 terminal shows it, or, on a terminal of plain ASCII,
// '?' for every glyph beyond it. No glyph comes out as a control.
GlyphBytes glyph_bytes_in_utf8_or_ascii(bool utf8);

}  // namespace ninthwise
