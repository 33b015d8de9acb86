// The character set of the caller's locale (LC_ALL, LC_CTYPE, LANG, as the C
// library reads them), which the terminal is taken to speak: the cells'
// glyphs written in it, the typed bytes read from it, and what it prints as
// text. UTF-8 needs no conversion either way.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "terminal/code_page.hpp"

namespace ninthwise {

class LocaleCharset {
 public:
  // Takes the caller's locale for characters alone: numbers keep the
  // program's own form whatever the locale.
  LocaleCharset();

  // The character set's name as the C library gives it ("UTF-8",
  // "ISO-8859-1", "ANSI_X3.4-1968" for the C locale).
  const std::string& name() const { return name_; }
  bool utf8() const { return utf8_; }

  // How many bytes at the front of the text make one character that this
  // locale prints as text taking room on the line; 0 where the first byte
  // starts none (a control, a byte outside the set, an invisible mark).
  std::size_t printable_length(std::string_view text) const;

  // Each cell byte's glyph in this character set, '?' for a glyph it lacks
  // or would not show as one printable column. Built once, at start.
  GlyphBytes glyph_bytes() const;

 private:
  std::string name_;
  bool utf8_;
};

// The bytes typed at a terminal of another character set, turned into the
// UTF-8 that the key decoder reads. A character split across two reads waits
// for its rest; bytes that make no character become U+FFFD, which has no
// place in the code page.
class TypedText {
 public:
  // The character set by the name LocaleCharset gives.
  explicit TypedText(const std::string& charset);
  ~TypedText();
  TypedText(const TypedText&) = delete;
  TypedText& operator=(const TypedText&) = delete;

  // Whether the bytes pass as they are.
  bool passes_unchanged() const { return converter_ == no_converter; }

  // The UTF-8 form of the bytes, after what an earlier call left unfinished.
  std::string to_utf8(std::string_view bytes);

  // Forgets a character half read.
  void clear();

 private:
  static inline const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);
  iconv_t converter_ = no_converter;
  std::string unfinished_;
};

}  // namespace ninthwise
