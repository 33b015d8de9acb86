// The line editor: one typed line of up to 255 characters, edited in place
// on the screen in overwrite or insert mode.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/keyboard.hpp"
#include "console/pc_keys.hpp"
#include "console/screen.hpp"
#include "types/text.hpp"

namespace ninthwise {

class LineEditor {
 public:
  LineEditor(Screen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

  // Edits a fresh line from the screen cursor; returns it at Enter.
  Text edit_line();

 private:
  static EditAction action_of(KeyEvent key);
  static bool leaves_insert_mode(EditAction action);

  void start_line();
  void perform(EditAction action);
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
