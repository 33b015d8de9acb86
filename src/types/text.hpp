// Text: a counted string of 8-bit characters, no terminator, no translation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ninthwise {

// The longest line a player can type, and so the longest text a field of a
// file keeps.
inline constexpr std::size_t longest_line = 255;

// std::string is counted and may hold any byte, 0 included.
using Text = std::string;

// Same length and the same bytes; case-sensitive.
inline bool texts_equal(std::string_view a, std::string_view b) { return a == b; }

inline void assign_text(Text& destination, std::string_view source) {
  destination.assign(source.data(), source.size());
}

}  // namespace ninthwise
