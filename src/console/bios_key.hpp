// One key as the keyboard service reports it: a character code and a scan code.
#pragma once

#include <cstdint>

namespace ninthwise {

// Character 0 with a scan code is an extended key (Up is 0, 72); the pair
// 0, 0 is Ctrl-Break; any other character code is a character key.
struct BiosKey {
  std::uint8_t character;
  std::uint8_t scan;
  friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

inline constexpr BiosKey ctrl_break_key{0, 0};

}  // namespace ninthwise
