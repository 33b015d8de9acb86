// The locale's character set, from the C library, and the conversions
// between it and the code page's glyphs by iconv.
#include "posix/locale_charset.hpp"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "terminal/code_page.hpp"

namespace ninthwise {

namespace {

constexpr std::string_view unknown_glyph = "?";
// U+FFFD, the replacement character, in UTF-8.
constexpr std::string_view replacement = "\xef\xbf\xbd";

// The value the C library takes the character set from: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view chosen_locale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Whether a locale's name says UTF-8 (en_US.UTF-8, de_DE.utf8@euro).
bool names_utf8(std::string_view locale) {
  const auto dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string codeset;
  for (const char c : locale.substr(dot + 1)) {
    if (c == '@') break;
    if (c == '-' || c == '_') continue;
    codeset += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return codeset == "utf8";
}

// Bytes through an iconv converter in one go; false where any of them has
// no form in the target or the input ends inside a character.
bool convert_whole(iconv_t converter, std::string_view in, std::string& out) {
  char buffer[16];
  char* from = const_cast<char*>(in.data());
  std::size_t from_left = in.size();
  char* to = buffer;
  std::size_t to_left = sizeof buffer;
  if (iconv(converter, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1) ||
      iconv(converter, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) {
    return false;
  }
  out.assign(buffer, static_cast<std::size_t>(to - buffer));
  return from_left == 0;
}

}  // namespace

LocaleCharset::LocaleCharset() {
  // A locale named UTF-8 that the system lacks (not generated, say) still
  // says what the terminal speaks; the C library's own UTF-8 locale stands
  // in for it.
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    std::setlocale(LC_CTYPE, names_utf8(chosen_locale()) ? "C.UTF-8" : "C");
  }
  name_ = nl_langinfo(CODESET);
  utf8_ = name_ == "UTF-8";
}

std::size_t LocaleCharset::printable_length(std::string_view text) const {
  if (text.empty()) return 0;
  std::mbstate_t state{};
  wchar_t character = 0;
  const std::size_t length = std::mbrtowc(&character, text.data(), text.size(), &state);
  if (length == 0 || length > text.size()) return 0;
  if (!std::iswprint(static_cast<wint_t>(character)) || wcwidth(character) < 1) return 0;
  return length;
}

GlyphBytes LocaleCharset::glyph_bytes() const {
  GlyphBytes table;
  table.fill(std::string(unknown_glyph));
  const iconv_t converter = iconv_open(name_.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return table;
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    std::string shown;
    if (!convert_whole(converter, utf8_of(glyph_of(static_cast<std::uint8_t>(byte))), shown)) {
      continue;
    }
    // One character of one column, or the model's columns would drift
    // from the terminal's.
    std::mbstate_t state{};
    wchar_t character = 0;
    if (printable_length(shown) == shown.size() &&
        std::mbrtowc(&character, shown.data(), shown.size(), &state) == shown.size() &&
        wcwidth(character) == 1) {
      table[byte] = shown;
    }
  }
  iconv_close(converter);
  return table;
}

TypedText::TypedText(const std::string& charset) {
  if (charset != "UTF-8") converter_ = iconv_open("UTF-8", charset.c_str());
}

TypedText::~TypedText() {
  if (converter_ != no_converter) iconv_close(converter_);
}

std::string TypedText::to_utf8(std::string_view bytes) {
  if (converter_ == no_converter) return std::string(bytes);
  unfinished_.append(bytes);
  std::string out;
  char* from = unfinished_.data();
  std::size_t from_left = unfinished_.size();
  while (from_left > 0) {
    char buffer[256];
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    const std::size_t result = iconv(converter_, &from, &from_left, &to, &to_left);
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // The rest of a character split across reads comes with the next.
    if (error == EINVAL) break;
    // A byte that starts no character of the set is a character of its own
    // that the code page lacks.
    out.append(replacement);
    ++from;
    --from_left;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
  }
  unfinished_.erase(0, unfinished_.size() - from_left);
  return out;
}

void TypedText::clear() {
  unfinished_.clear();
  if (converter_ != no_converter) iconv(converter_, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace ninthwise
