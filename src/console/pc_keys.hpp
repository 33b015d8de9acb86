// What each key does in the line editor, the control characters and the PC
// keyboard's extended keys in one table. The keyboard source passes on only
// the extended keys the table holds, so a key cannot be known to the editor
// and dropped by the keyboard, or the other way round.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "console/bios_key.hpp"

namespace ninthwise {

// What a key does in the line editor; its key table maps every key onto one
// of these.
enum class EditAction {
  character,     // joins the pending batch
  enter,         // finishes the line
  backspace,     // deletes before the cursor (under it at index 0)
  erase_under,   // Del
  tab,           // blanks to the text's next tab stop
  switch_mode,   // Ins
  erase_line,    // Esc
  erase_to_end,  // Ctrl-End
  line_start,    // Home
  line_end,      // End
  left,
  right,
  word_left,
  word_right,
  ignore_leave_insert,  // Ctrl-J: nothing, but insert mode ends
  break_key,            // Ctrl-C, Ctrl-Break
  ignore,               // Ctrl-T, the function keys
  bell,                 // keys without meaning in the editor
};

// The control characters are the character codes below 32; any other
// character key joins the line.
enum class KeyGroup { control, extended };

struct KeyRange {
  KeyGroup group;
  std::uint8_t first;  // a character code or a scan code
  std::uint8_t last;
  EditAction action;
};

// Ctrl with the character whose code is 64 more: Ctrl-A is 1, Esc is Ctrl-[.
constexpr KeyRange control_key(char character, EditAction action) {
  const auto code = static_cast<std::uint8_t>(character - '@');
  return {KeyGroup::control, code, code, action};
}
constexpr KeyRange extended_key(std::uint8_t first, std::uint8_t last, EditAction action) {
  return {KeyGroup::extended, first, last, action};
}
constexpr KeyRange extended_key(std::uint8_t code, EditAction action) {
  return extended_key(code, code, action);
}

// Every control character, then the recognised extended keys, each group in
// the order of its codes.
inline constexpr KeyRange key_actions[] = {
    control_key('@', EditAction::ignore),  // never a character key
    control_key('A', EditAction::character),
    control_key('B', EditAction::word_left),
    control_key('C', EditAction::break_key),
    control_key('D', EditAction::character),
    control_key('E', EditAction::erase_to_end),
    control_key('F', EditAction::word_right),
    control_key('G', EditAction::bell),
    control_key('H', EditAction::backspace),            // Backspace
    control_key('I', EditAction::tab),                  // Tab
    control_key('J', EditAction::ignore_leave_insert),  // Ctrl-Enter
    control_key('K', EditAction::line_start),
    control_key('L', EditAction::bell),
    control_key('M', EditAction::enter),  // Enter
    control_key('N', EditAction::line_end),
    control_key('O', EditAction::character),
    control_key('P', EditAction::character),
    control_key('Q', EditAction::character),
    control_key('R', EditAction::switch_mode),
    control_key('S', EditAction::character),
    control_key('T', EditAction::ignore),
    control_key('U', EditAction::erase_line),
    control_key('V', EditAction::character),
    control_key('W', EditAction::character),
    control_key('X', EditAction::character),
    control_key('Y', EditAction::character),
    control_key('Z', EditAction::character),
    control_key('[', EditAction::erase_line),  // Esc
    control_key('\\', EditAction::right),
    control_key(']', EditAction::left),
    control_key('^', EditAction::bell),
    control_key('_', EditAction::bell),

    extended_key(scan_code::ctrl_2, EditAction::bell),
    extended_key(scan_code::shift_tab, EditAction::bell),
    extended_key(scan_code::alt_q, scan_code::alt_p, EditAction::bell),
    extended_key(scan_code::alt_a, scan_code::alt_l, EditAction::bell),
    extended_key(scan_code::alt_z, scan_code::alt_m, EditAction::bell),
    extended_key(scan_code::f1, scan_code::f10, EditAction::ignore),
    extended_key(scan_code::home, EditAction::line_start),
    extended_key(scan_code::up, scan_code::page_up, EditAction::bell),
    extended_key(scan_code::left, EditAction::left),
    extended_key(scan_code::right, EditAction::right),
    extended_key(scan_code::end, EditAction::line_end),
    extended_key(scan_code::down, scan_code::page_down, EditAction::bell),
    extended_key(scan_code::insert, EditAction::switch_mode),
    extended_key(scan_code::del, EditAction::erase_under),
    // Shift-, Ctrl- and Alt-F1 to F10.
    extended_key(scan_code::shift_f1, scan_code::alt_f10, EditAction::bell),
    extended_key(scan_code::ctrl_prtsc, EditAction::bell),
    extended_key(scan_code::ctrl_left, EditAction::word_left),
    extended_key(scan_code::ctrl_right, EditAction::word_right),
    extended_key(scan_code::ctrl_end, EditAction::erase_to_end),
    extended_key(scan_code::ctrl_page_down, scan_code::ctrl_home, EditAction::bell),
    extended_key(scan_code::alt_1, scan_code::alt_equals, EditAction::bell),
    extended_key(scan_code::ctrl_page_up, EditAction::bell),
    extended_key(scan_code::f11, scan_code::f12, EditAction::ignore),
    // Shift-, Ctrl- and Alt-F11 and F12.
    extended_key(scan_code::shift_f11, scan_code::alt_f12, EditAction::bell),
};

inline constexpr std::size_t control_count = 32;

// Within a group a code appears in at most one entry, and every control
// character has one.
static_assert([] {
  int after[2] = {-1, -1};
  for (const KeyRange& keys : key_actions) {
    int& last = after[static_cast<int>(keys.group)];
    if (keys.first <= last || keys.last < keys.first) return false;
    last = keys.last;
  }
  return after[static_cast<int>(KeyGroup::control)] == int{control_count} - 1 &&
         std::count_if(std::begin(key_actions), std::end(key_actions), [](const KeyRange& keys) {
           return keys.group == KeyGroup::control;
         }) == int{control_count};
}());

// What each control character does.
inline constexpr std::array<EditAction, control_count> control_actions = [] {
  std::array<EditAction, control_count> table{};
  for (const KeyRange& keys : key_actions) {
    if (keys.group == KeyGroup::control) table[keys.first] = keys.action;
  }
  return table;
}();

struct ExtendedKey {
  // Passed on by the keyboard source; all other extended keys are dropped
  // as they are read.
  bool recognised;
  // Should an unrecognised key reach the editor all the same, it does nothing.
  EditAction action;
};

inline constexpr std::array<ExtendedKey, 256> extended_keys = [] {
  std::array<ExtendedKey, 256> table{};
  table.fill(ExtendedKey{false, EditAction::ignore});
  for (const KeyRange& keys : key_actions) {
    if (keys.group != KeyGroup::extended) continue;
    for (int code = keys.first; code <= keys.last; ++code) {
      table[static_cast<std::size_t>(code)] = ExtendedKey{true, keys.action};
    }
  }
  return table;
}();

}  // namespace ninthwise
