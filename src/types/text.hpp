// Text: a counted string of 8-bit characters, no terminator, no translation.
#pragma once

#include <string>
#include <string_view>

namespace ninthwise {

// std::string is counted and may hold any byte, 0 included.
using Text = std::string;

// Same length and the same bytes; case-sensitive.
inline bool texts_equal(std::string_view a, std::string_view b) { return a == b; }

inline void assign_text(Text& destination, std::string_view source) {
  destination.assign(source.data(), source.size());
}

}  // namespace ninthwise
