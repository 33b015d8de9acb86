// The text screen: the model of its cursor and text window, and the
// character output through which every visible byte passes. The cells
// themselves are kept once, on the platform's side, where they are needed
// anyway: the terminal's renderer must know what each cell holds to send
// only what changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/platform.hpp"
#include "errors/run_time_error.hpp"

namespace ninthwise {

class Screen {
 public:
  // Takes the display's size and cursor from the platform. With the output
  // redirected, put_char writes bytes to standard output instead of cells.
  Screen(Platform& platform, bool output_redirected);

  int width() const { return width_; }
  int height() const { return height_; }
  int window_top() const { return 1; }
  int window_bottom() const { return height_ - 1; }
  int cursor_row() const { return cursor_row_; }
  // 1 to width + 1; width + 1 means a wrap is pending.
  int cursor_column() const { return cursor_column_; }
  bool output_redirected() const { return output_redirected_; }

  // Character output: to the cells, or to standard output when redirected.
  void put_char(std::uint8_t c);
  // A text's bytes through put_char in order, with no fit rule.
  void put_text(std::string_view text);
  void new_line();
  // The column the fit rule asks for: the cursor's, or with the output
  // redirected the count of bytes written since the last line end plus one.
  int output_column() const;
  // Before an item of this many bytes: a new line if it would run past the
  // last column (never for an item starting in column 1 or an empty one).
  void fit_item(std::size_t length);

  // The display itself, whatever the output's destination: the line editor
  // echoes here and moves the cursor directly.
  void echo_char(std::uint8_t c);
  void echo_text(std::string_view text);
  void echo_new_line();
  void set_cursor_position(int row, int column);

  // Raw bytes to standard output (a typed line at Enter, when redirected).
  void write_output(std::string_view bytes);

  // The line end after a typed line: on the output, and on the display too
  // when the output is redirected but the line was echoed there (the
  // keyboard is in use).
  void input_line_end(bool echoed_on_display);

  // An error raised on the way to the display is reported at the call.
  void clear_screen(CallSite site = {});
  void sound_bell(CallSite site = {});
  void show_cursor(CursorShape shape);
  void hide_cursor();

  // Hand everything written so far to the operating system, with the
  // display's cursor at the model's (column width while a wrap is pending).
  void present();

 private:
  void write_printable(std::uint8_t c);
  void control_byte(std::uint8_t c);
  void redirected_byte(std::uint8_t c);
  void scroll_window();

  Platform& platform_;
  int width_;
  int height_;
  int cursor_row_;
  int cursor_column_;
  bool output_redirected_;
  int redirected_column_ = 1;
};

}  // namespace ninthwise
