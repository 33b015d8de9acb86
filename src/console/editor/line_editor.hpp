// The line editor: one typed line of up to 255 characters, edited in place
// on the screen in overwrite or insert mode.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "types/text.hpp"

namespace ninthwise {

class LineEditor {
 public:
  LineEditor(Screen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

  // Edits a fresh line from the screen cursor; returns it at Enter.
  Text edit_line();

 private:
  // What a key does; the key table maps every key onto one of these.
  enum class Action {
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
    bell,                 // keys without meaning here
  };

  static Action action_of(KeyEvent key);
  static bool leaves_insert_mode(Action action);

  void start_line();
  void perform(Action action);
  Text finish();
  [[noreturn]] void stop_for_break();
  [[noreturn]] void stop_at_end_of_input();

  // Line changes; each brings the screen up to date.
  void place_batch();
  void place(std::string_view characters);
  void erase(std::size_t from, std::size_t count);
  void move_cursor(std::size_t index);

  // The echo: the text's screen positions follow from its start position.
  void redraw(std::size_t from, std::size_t old_length);
  void show_cursor_position();
  void make_room(std::size_t index);
  int row_of(std::size_t index) const;
  int column_of(std::size_t index) const;

  Screen& screen_;
  KeySource& keys_;
  Text line_;
  std::size_t cursor_ = 0;
  bool insert_mode_ = false;
  Text batch_;
  // With both standard streams redirected nobody watches the display.
  bool echo_ = true;
  int start_row_ = 1;
  int start_column_ = 1;
};

}  // namespace ninthwise
