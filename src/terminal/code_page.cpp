// The display's character set: the picture of every cell byte as a Unicode
// character, and the way back from a typed character to its cell byte.
#include "terminal/code_page.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace ninthwise {

namespace {

// The glyph of each byte, as the PC display draws it in text mode. Bytes 1 to
// 31 and 127 are pictures here, not controls, so no cell byte can ever reach
// the terminal as a control. Byte 0 is drawn blank; 255 is the non-breaking
// space, which a terminal also shows blank.
constexpr std::array<char32_t, 256> glyphs{
    // 0x00
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    // 0x10
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 0x20 to 0x7E are the printable ASCII characters themselves.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    // 0x80: accented letters and currency signs
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // 0xE0: Greek letters and mathematical signs
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Characters a keyboard may type for a picture that the table above gives as
// a look-alike: the Greek beta for the sharp s, the Greek mu for the micro
// sign, the ohm sign for omega and the element-of sign for epsilon.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 4> look_alikes{{
    {0x03B2, 0xE1},
    {0x03BC, 0xE6},
    {0x2126, 0xEA},
    {0x2208, 0xEE},
}};

using GlyphEntry = std::pair<char32_t, std::uint8_t>;

// Every glyph with its byte, sorted by character for a binary search. Byte 0
// is left out: its blank is the space's, and typing a space means byte 32.
constexpr auto make_reverse_table() {
  std::array<GlyphEntry, 255 + look_alikes.size()> table{};
  std::size_t next = 0;
  for (std::size_t byte = 1; byte < glyphs.size(); ++byte) {
    table[next++] = {glyphs[byte], static_cast<std::uint8_t>(byte)};
  }
  for (const auto& entry : look_alikes) table[next++] = entry;
  std::sort(table.begin(), table.end());
  return table;
}

constexpr auto reverse_table = make_reverse_table();

constexpr bool characters_unique() {
  for (std::size_t i = 1; i < reverse_table.size(); ++i) {
    if (reverse_table[i - 1].first == reverse_table[i].first) return false;
  }
  return true;
}
static_assert(characters_unique(), "two cell bytes claim the same typed character");

}  // namespace

char32_t glyph_of(std::uint8_t byte) { return glyphs[byte]; }

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
  return out;
}

GlyphBytes glyph_bytes_in_utf8_or_ascii(bool utf8) {
  // A glyph that would act as a control on the terminal is shown as '?'.
  const auto safe_to_show = [](char32_t c) {
    return c >= 0x20 && !(c >= 0x7f && c < 0xa0) && !(c >= 0xd800 && c < 0xe000) && c <= 0x10ffff;
  };
  GlyphBytes table;
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    char32_t glyph = glyphs[byte];
    if (!safe_to_show(glyph) || (!utf8 && glyph >= 0x7f)) glyph = '?';
    table[byte] = utf8_of(glyph);
  }
  return table;
}

std::optional<std::uint8_t> byte_of_glyph(char32_t character) {
  auto found = std::lower_bound(
      reverse_table.begin(), reverse_table.end(), character,
      [](const GlyphEntry& entry, char32_t wanted) { return entry.first < wanted; });
  if (found == reverse_table.end() || found->first != character) return std::nullopt;
  return found->second;
}

}  // namespace ninthwise
