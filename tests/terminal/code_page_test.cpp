// Tests of the display's character set: the pictures of the cell bytes and
// the way back from typed characters.
#include "terminal/code_page.hpp"

#include <gtest/gtest.h>

#include <map>

namespace ninthwise {
namespace {

TEST(CodePage, AnchorGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0, U' '},        {1, U'\u263a'},   {2, U'\u263b'},   {3, U'\u2665'},   {7, U'\u2022'},
      {8, U'\u25d8'},   {9, U'\u25cb'},   {10, U'\u25d9'},  {13, U'\u266a'},  {27, U'\u2190'},
      {31, U'\u25bc'},  {32, U' '},       {48, U'0'},       {65, U'A'},       {126, U'~'},
      {127, U'\u2302'}, {128, U'\u00c7'}, {155, U'\u00a2'}, {158, U'\u20a7'}, {176, U'\u2591'},
      {179, U'\u2502'}, {201, U'\u2554'}, {219, U'\u2588'}, {224, U'\u03b1'}, {225, U'\u00df'},
      {230, U'\u00b5'}, {253, U'\u00b2'}, {254, U'\u25a0'}, {255, U'\u00a0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(glyph_of(c.byte)), static_cast<std::uint32_t>(c.glyph))
        << "byte " << int(c.byte);
  }
}

// Whatever a cell holds, the terminal gets a picture, never a control.
TEST(CodePage, NoGlyphIsAControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    char32_t glyph = glyph_of(static_cast<std::uint8_t>(byte));
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F)) << "byte " << byte;
    EXPECT_FALSE(glyph >= 0xD800 && glyph <= 0xDFFF) << "byte " << byte;
  }
}

TEST(CodePage, EveryUniqueGlyphLeadsBackToItsByte) {
  std::map<char32_t, int> owners;
  for (int byte = 0; byte < 256; ++byte) ++owners[glyph_of(static_cast<std::uint8_t>(byte))];
  // Byte 0 is drawn as the blank of the space; no other picture is shared.
  EXPECT_EQ(owners.size(), 255u);
  EXPECT_EQ(byte_of_glyph(U' '), std::optional<std::uint8_t>(32));
  for (int byte = 1; byte < 256; ++byte) {
    auto b = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(byte_of_glyph(glyph_of(b)), std::optional<std::uint8_t>(b)) << "byte " << byte;
  }
}

// Every character of Unicode: a byte comes back only for that byte's own
// picture or one of the few look-alikes a keyboard may type instead.
TEST(CodePage, TypedCharactersMapOnlyToTheirOwnPicture) {
  const std::map<char32_t, std::uint8_t> look_alikes{
      {U'\u03b2', 225},  // beta, the sharp s
      {U'\u03bc', 230},  // mu, the micro sign
      {U'\u2126', 234},  // ohm, omega
      {U'\u2208', 238},  // element of, epsilon
  };
  int mapped = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    auto byte = byte_of_glyph(c);
    if (!byte) continue;
    ++mapped;
    auto alike = look_alikes.find(c);
    if (alike != look_alikes.end()) {
      EXPECT_EQ(*byte, alike->second) << std::hex << "U+" << static_cast<std::uint32_t>(c);
    } else {
      EXPECT_EQ(glyph_of(*byte), c) << std::hex << "U+" << static_cast<std::uint32_t>(c);
    }
  }
  EXPECT_EQ(mapped, 255 + static_cast<int>(look_alikes.size()));
}

TEST(CodePage, ControlsAndUnknownCharactersHaveNoByte) {
  for (char32_t c :
       {U'\0', U'\t', U'\n', U'\r', char32_t{0x1B}, char32_t{0x7F}, char32_t{0x85}, char32_t{0x9B},
        U'\u20ac', U'\u4e2d', U'\ufffd', U'\U0001f600', char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    EXPECT_EQ(byte_of_glyph(c), std::nullopt) << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace ninthwise
