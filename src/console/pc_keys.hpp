// The PC keyboard's extended keys by scan code: which of them the keyboard
// source passes on, and what each does in the line editor. Both read this one
// table, so a key cannot be known to one of them and unknown to the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

struct ScanCodes {
  std::uint8_t first;
  std::uint8_t last;
  EditAction action;
};

// The recognised extended keys, in the order of their scan codes.
inline constexpr ScanCodes recognised_extended_keys[] = {
    {scan_code::ctrl_2, scan_code::ctrl_2, EditAction::bell},
    {scan_code::shift_tab, scan_code::shift_tab, EditAction::bell},
    {scan_code::alt_q, scan_code::alt_p, EditAction::bell},
    {scan_code::alt_a, scan_code::alt_l, EditAction::bell},
    {scan_code::alt_z, scan_code::alt_m, EditAction::bell},
    {scan_code::f1, scan_code::f10, EditAction::ignore},
    {scan_code::home, scan_code::home, EditAction::line_start},
    {scan_code::up, scan_code::page_up, EditAction::bell},
    {scan_code::left, scan_code::left, EditAction::left},
    {scan_code::right, scan_code::right, EditAction::right},
    {scan_code::end, scan_code::end, EditAction::line_end},
    {scan_code::down, scan_code::page_down, EditAction::bell},
    {scan_code::insert, scan_code::insert, EditAction::switch_mode},
    {scan_code::del, scan_code::del, EditAction::erase_under},
    {scan_code::shift_f1, scan_code::alt_f10, EditAction::bell},  // Shift-, Ctrl- and Alt-F1 to F10
    {scan_code::ctrl_prtsc, scan_code::ctrl_prtsc, EditAction::bell},
    {scan_code::ctrl_left, scan_code::ctrl_left, EditAction::word_left},
    {scan_code::ctrl_right, scan_code::ctrl_right, EditAction::word_right},
    {scan_code::ctrl_end, scan_code::ctrl_end, EditAction::erase_to_end},
    {scan_code::ctrl_page_down, scan_code::ctrl_home, EditAction::bell},
    {scan_code::alt_1, scan_code::alt_equals, EditAction::bell},
    {scan_code::ctrl_page_up, scan_code::ctrl_page_up, EditAction::bell},
    {scan_code::f11, scan_code::f12, EditAction::ignore},
    {scan_code::shift_f11, scan_code::alt_f12, EditAction::bell},  // Shift-, Ctrl- and Alt-F11, F12
};

// A scan code appears in at most one entry.
static_assert([] {
  int after = -1;
  for (const ScanCodes& keys : recognised_extended_keys) {
    if (keys.first <= after || keys.last < keys.first) return false;
    after = keys.last;
  }
  return true;
}());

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
  for (const ScanCodes& keys : recognised_extended_keys) {
    for (int scan = keys.first; scan <= keys.last; ++scan) {
      table[static_cast<std::size_t>(scan)] = ExtendedKey{true, keys.action};
    }
  }
  return table;
}();

}  // namespace ninthwise
