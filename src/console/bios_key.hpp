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

// The scan codes of the extended keys the program knows by name. Where a row
// of keys has consecutive codes, only its first (and for ranges its last) is
// named; the keys between follow in the order of the keyboard.
namespace scan_code {

inline constexpr std::uint8_t alt_esc = 1;
inline constexpr std::uint8_t ctrl_2 = 3;
inline constexpr std::uint8_t alt_backspace = 14;
inline constexpr std::uint8_t shift_tab = 15;
inline constexpr std::uint8_t alt_q = 16;  // the top letter row, Alt-Q to Alt-P
inline constexpr std::uint8_t alt_p = 25;
inline constexpr std::uint8_t alt_enter = 28;
inline constexpr std::uint8_t alt_a = 30;  // the middle letter row, Alt-A to Alt-L
inline constexpr std::uint8_t alt_l = 38;
inline constexpr std::uint8_t alt_z = 44;  // the bottom letter row, Alt-Z to Alt-M
inline constexpr std::uint8_t alt_m = 50;
inline constexpr std::uint8_t f1 = 59;  // F1 to F10
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t page_up = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t centre = 76;  // the keypad's 5 with Num Lock off
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t page_down = 81;
inline constexpr std::uint8_t insert = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t shift_f1 = 84;  // then Shift-F2 to F10
inline constexpr std::uint8_t ctrl_f1 = 94;   // then Ctrl-F2 to F10
inline constexpr std::uint8_t alt_f1 = 104;   // then Alt-F2 to F10
inline constexpr std::uint8_t alt_f10 = 113;
inline constexpr std::uint8_t ctrl_prtsc = 114;
inline constexpr std::uint8_t ctrl_left = 115;
inline constexpr std::uint8_t ctrl_right = 116;
inline constexpr std::uint8_t ctrl_end = 117;
inline constexpr std::uint8_t ctrl_page_down = 118;
inline constexpr std::uint8_t ctrl_home = 119;
inline constexpr std::uint8_t alt_1 = 120;  // the digit row, Alt-1 to Alt-0, Alt-minus
inline constexpr std::uint8_t alt_equals = 131;
inline constexpr std::uint8_t ctrl_page_up = 132;
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
inline constexpr std::uint8_t shift_f11 = 135;
inline constexpr std::uint8_t shift_f12 = 136;
inline constexpr std::uint8_t ctrl_f11 = 137;
inline constexpr std::uint8_t ctrl_f12 = 138;
inline constexpr std::uint8_t alt_f11 = 139;
inline constexpr std::uint8_t alt_f12 = 140;
inline constexpr std::uint8_t ctrl_up = 141;
inline constexpr std::uint8_t ctrl_centre = 143;
inline constexpr std::uint8_t ctrl_down = 145;
inline constexpr std::uint8_t ctrl_insert = 146;
inline constexpr std::uint8_t ctrl_del = 147;
inline constexpr std::uint8_t ctrl_tab = 148;
inline constexpr std::uint8_t alt_home = 151;
inline constexpr std::uint8_t alt_up = 152;
inline constexpr std::uint8_t alt_page_up = 153;
inline constexpr std::uint8_t alt_left = 155;
inline constexpr std::uint8_t alt_right = 157;
inline constexpr std::uint8_t alt_end = 159;
inline constexpr std::uint8_t alt_down = 160;
inline constexpr std::uint8_t alt_page_down = 161;
inline constexpr std::uint8_t alt_insert = 162;
inline constexpr std::uint8_t alt_del = 163;
inline constexpr std::uint8_t alt_tab = 165;

}  // namespace scan_code

}  // namespace ninthwise
