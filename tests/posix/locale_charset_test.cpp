// The locale's character set as the C library has it: which variable
// decides, the glyphs written in it, what counts as printable text, and the
// typed bytes turned into UTF-8.
#include "posix/locale_charset.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>
#include <string>

#include "support/locale_scope.hpp"

namespace ninthwise {
namespace {

using testing::c_utf8_here;
using testing::LocaleScope;
using testing::PrivateLatin1;

// Whether this host's C library has a converter from the set to UTF-8: a
// cross target's C library, run on the build machine or under an emulator,
// may come without the modules of its converters.
bool convertible_here(const char* charset) {
  const iconv_t converter = iconv_open("UTF-8", charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(converter);
  return true;
}

class LocaleCharsetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { latin1_ = std::make_unique<PrivateLatin1>(); }
  static void TearDownTestSuite() { latin1_.reset(); }
  static const PrivateLatin1& latin1() { return *latin1_; }

 private:
  static inline std::unique_ptr<PrivateLatin1> latin1_;
};

TEST_F(LocaleCharsetTest, TheFirstOfLcAllLcCtypeAndLangThatIsSetDecides) {
  const struct {
    const char* name;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    std::string charset;
  } cases[] = {
      {"nothing set", nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
      {"LANG UTF-8", nullptr, nullptr, "C.UTF-8", "UTF-8"},
      {"LANG C", nullptr, nullptr, "C", "ANSI_X3.4-1968"},
      {"LANG POSIX", nullptr, nullptr, "POSIX", "ANSI_X3.4-1968"},
      {"LC_ALL before LANG", "C", nullptr, "C.UTF-8", "ANSI_X3.4-1968"},
      {"LC_CTYPE before LANG", nullptr, "C.UTF-8", "C", "UTF-8"},
      {"an empty LC_ALL passed over", "", nullptr, "C.UTF-8", "UTF-8"},
      // A UTF-8 locale the system lacks still says what the terminal speaks;
      // another one it lacks leaves the C locale.
      {"a missing UTF-8 locale", nullptr, nullptr, "xx_YY.utf8", "UTF-8"},
      {"a missing UTF-8 locale spelled otherwise", "xx_YY.UTF-8@euro", nullptr, nullptr, "UTF-8"},
      {"a missing Latin-1 locale", nullptr, nullptr, "xx_YY.ISO-8859-1", "ANSI_X3.4-1968"},
  };
  const bool utf8_here = c_utf8_here();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.charset == "UTF-8" && !utf8_here) continue;
    const LocaleScope scope(c.lc_all, c.lc_ctype, c.lang);
    const LocaleCharset charset;
    EXPECT_EQ(charset.name(), c.charset);
    EXPECT_EQ(charset.utf8(), c.charset == "UTF-8");
  }
  if (!utf8_here) GTEST_SKIP() << testing::no_c_utf8;
  if (!latin1().ready()) GTEST_SKIP() << PrivateLatin1::why_not;
  const LocaleScope scope(nullptr, nullptr, PrivateLatin1::name, latin1().locpath());
  EXPECT_EQ(LocaleCharset().name(), "ISO-8859-1");
}

// Every glyph is one printable column in the set, or '?'.
void expect_each_glyph_one_printable_column(const LocaleCharset& charset) {
  const GlyphBytes glyphs = charset.glyph_bytes();
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(charset.printable_length(glyphs[byte]), glyphs[byte].size());
    for (const char c : glyphs[byte]) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_FALSE(b < 0x20 || (b >= 0x7f && b < 0xa0)) << "a control byte " << int(b);
    }
  }
}

TEST_F(LocaleCharsetTest, GlyphsInLatin1AreItsOwnBytesOrAQuestionMark) {
  if (!latin1().ready()) GTEST_SKIP() << PrivateLatin1::why_not;
  const LocaleScope scope(nullptr, nullptr, PrivateLatin1::name, latin1().locpath());
  const LocaleCharset charset;
  const GlyphBytes glyphs = charset.glyph_bytes();
  const struct {
    std::uint8_t byte;
    std::string shown;
  } cases[] = {
      {'A', "A"},
      {' ', " "},
      {0, " "},
      {0x80, "\xc7"},  // C cedilla
      {0x81, "\xfc"},  // u diaeresis
      {0x82, "\xe9"},  // e acute
      {0x89, "\xeb"},  // e diaeresis
      {0x9a, "\xdc"},  // U diaeresis
      {0xe1, "\xdf"},  // sharp s
      {0xff, "\xa0"},  // no-break space
      {0xf8, "\xb0"},  // degree sign
      // What Latin-1 lacks: a smiley, the house, a shade, a box corner, pi.
      {0x01, "?"},
      {0x7f, "?"},
      {0xb0, "?"},
      {0xc9, "?"},
      {0xe3, "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(glyphs[c.byte], c.shown) << int(c.byte);
  expect_each_glyph_one_printable_column(charset);
}

TEST_F(LocaleCharsetTest, GlyphsInTheCLocaleAreAscii) {
  const LocaleScope scope("C", nullptr, nullptr);
  const LocaleCharset charset;
  const GlyphBytes glyphs = charset.glyph_bytes();
  EXPECT_EQ(glyphs['q'], "q");
  EXPECT_EQ(glyphs[0x82], "?");
  EXPECT_EQ(glyphs[0x7f], "?");
  expect_each_glyph_one_printable_column(charset);
}

TEST_F(LocaleCharsetTest, PrintableTextIsTheLocalesOwn) {
  const struct {
    std::string text;
    std::size_t utf8;
    std::size_t latin1;
    std::size_t c;
  } cases[] = {
      {"A", 1, 1, 1},
      {" x", 1, 1, 1},
      {"\x1b[2J", 0, 0, 0},
      {"\x7f", 0, 0, 0},
      {"\xc3\xa9", 2, 1, 0},  // e acute in UTF-8; A tilde in Latin-1
      {"\xe9", 0, 1, 0},      // e acute in Latin-1; no character in UTF-8
      {"\x9b"
       "2J",
       0, 0, 0},  // CSI as one byte
      {"\xc2\x9b"
       "2J",
       0, 1, 0},                  // CSI in UTF-8; A circumflex, then CSI, in Latin-1
      {"\xc3", 0, 1, 0},          // the start of a character, cut short
      {"\xe2\x80\xae", 0, 1, 0},  // the right-to-left override, an invisible mark
      {"\xe2\x82\xac", 3, 1, 0},  // the euro sign
  };
  const bool utf8_here = c_utf8_here();
  if (utf8_here) {
    const LocaleScope scope(nullptr, nullptr, "C.UTF-8");
    const LocaleCharset charset;
    for (const auto& c : cases) EXPECT_EQ(charset.printable_length(c.text), c.utf8) << c.text;
  }
  {
    const LocaleScope scope("C", nullptr, nullptr);
    const LocaleCharset charset;
    for (const auto& c : cases) EXPECT_EQ(charset.printable_length(c.text), c.c) << c.text;
  }
  if (!utf8_here) GTEST_SKIP() << testing::no_c_utf8;
  if (!latin1().ready()) GTEST_SKIP() << PrivateLatin1::why_not;
  const LocaleScope scope(nullptr, nullptr, PrivateLatin1::name, latin1().locpath());
  const LocaleCharset charset;
  for (const auto& c : cases) EXPECT_EQ(charset.printable_length(c.text), c.latin1) << c.text;
}

TEST(TypedText, UnchangedInUtf8) {
  TypedText typed("UTF-8");
  EXPECT_TRUE(typed.passes_unchanged());
  EXPECT_EQ(typed.to_utf8("\xc3\xa9\xff\x1b[A"), "\xc3\xa9\xff\x1b[A");
}

// iconv knows the sets by name, whether or not a locale of them is there.
TEST(TypedText, AnotherSetBecomesUtf8WithTheEscapeSequencesAsTheyAre) {
  const struct {
    const char* charset;
    std::vector<std::string> reads;
    std::string utf8;
  } cases[] = {
      {"ISO-8859-1", {"Zo\xeb \xdcnal"}, "Zo\xc3\xab \xc3\x9cnal"},
      {"ISO-8859-1",
       {"\x1b[A\xe9\r",
        "\x9b"
        "B"},
       "\x1b[A\xc3\xa9\r\xc2\x9b"
       "B"},
      {"ISO-8859-15", {"\xa4"}, "\xe2\x82\xac"},  // the euro sign
      // A character split across two reads waits for its rest.
      {"EUC-JP", {"a\xa4", "\xa2z"}, "a\xe3\x81\x82z"},
      // A byte that makes no character is the replacement character.
      {"EUC-JP",
       {"\xff"
        "b"},
       "\xef\xbf\xbd"
       "b"},
      {"ANSI_X3.4-1968", {"\xc3\xa9!"}, "\xef\xbf\xbd\xef\xbf\xbd!"},
  };
  std::string missing;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    if (!convertible_here(c.charset)) {
      missing += std::string(" ") + c.charset;
      continue;
    }
    TypedText typed(c.charset);
    EXPECT_FALSE(typed.passes_unchanged());
    std::string utf8;
    for (const std::string& read : c.reads) utf8 += typed.to_utf8(read);
    EXPECT_EQ(utf8, c.utf8);
  }
  if (!missing.empty()) GTEST_SKIP() << "the C library here has no converter for" << missing;
}

TEST(TypedText, ClearForgetsAHalfReadCharacter) {
  if (!convertible_here("EUC-JP")) GTEST_SKIP() << "the C library here has no converter for EUC-JP";
  TypedText typed("EUC-JP");
  EXPECT_EQ(typed.to_utf8("\xa4"), "");
  typed.clear();
  EXPECT_EQ(typed.to_utf8("x"), "x");
}

}  // namespace
}  // namespace ninthwise
