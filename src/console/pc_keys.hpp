// The PC keyboard's extended keys by scan code: which of them the keyboard
// source passes on, and what each does in the line editor. Both read this one
// table, so a key cannot be known to one of them and unknown to the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
    {3, 3, EditAction::bell},              // Ctrl-2
    {15, 15, EditAction::bell},            // Shift-Tab
    {16, 25, EditAction::bell},            // Alt-Q to Alt-P
    {30, 38, EditAction::bell},            // Alt-A to Alt-L
    {44, 50, EditAction::bell},            // Alt-Z to Alt-M
    {59, 68, EditAction::ignore},          // F1 to F10
    {71, 71, EditAction::line_start},      // Home
    {72, 73, EditAction::bell},            // Up, PgUp
    {75, 75, EditAction::left},            // Left
    {77, 77, EditAction::right},           // Right
    {79, 79, EditAction::line_end},        // End
    {80, 81, EditAction::bell},            // Down, PgDn
    {82, 82, EditAction::switch_mode},     // Ins
    {83, 83, EditAction::erase_under},     // Del
    {84, 113, EditAction::bell},           // Shift-, Ctrl- and Alt-F1 to F10
    {114, 114, EditAction::bell},          // Ctrl-PrtSc
    {115, 115, EditAction::word_left},     // Ctrl-Left
    {116, 116, EditAction::word_right},    // Ctrl-Right
    {117, 117, EditAction::erase_to_end},  // Ctrl-End
    {118, 119, EditAction::bell},          // Ctrl-PgDn, Ctrl-Home
    {120, 131, EditAction::bell},          // Alt-1 to Alt-0, Alt-minus, Alt-equals
    {132, 132, EditAction::bell},          // Ctrl-PgUp
    {133, 134, EditAction::ignore},        // F11, F12
    {135, 140, EditAction::bell},          // Shift-, Ctrl- and Alt-F11, F12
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
