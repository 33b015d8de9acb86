// The screen model turned into the bytes that bring a terminal from what it
// shows to what the model holds. No I/O: the bytes gather in a buffer that
// the caller takes and writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/platform.hpp"

namespace ninthwise {

struct RendererSetup {
  int width = 80;  // the model's size, fixed for the run
  int height = 25;
  bool utf8 = false;           // glyphs beyond ASCII as UTF-8, else '?'
  bool linux_console = false;  // the Linux console's own cursor shapes
};

class Renderer {
 public:
  explicit Renderer(const RendererSetup& setup);

  int width() const { return width_; }
  int height() const { return height_; }

  // What the terminal is: its size now, and whether CR and LF move its
  // cursor exactly (its output processing passes them on as sent).
  void set_terminal_size(int rows, int columns);
  int terminal_rows() const { return rows_now_; }
  int terminal_columns() const { return columns_now_; }
  void set_line_moves(bool exact) { line_moves_ = exact; }
  // The model's column that the terminal's first column shows.
  int first_column_shown() const { return columns_left_ + 1; }

  // The model's changes. Cells and scrolls are turned into bytes at once,
  // but for blanks, which wait for what follows them on their row (an erase
  // may then stand for them); the cursor only at present(), as the net
  // change since the last one.
  void write_cell(int row, int column, std::uint8_t byte);
  void set_cursor(int row, int column);
  void set_cursor_shape(CursorShape shape) { shape_ = shape; }
  void scroll_rows(int top, int bottom);
  void blank_rows(int top, int bottom);
  void present();
  // Before a wait: a hide that present() left for later is sent now.
  void settle_cursor();

  // The byte the model holds in a cell (blank before anything is written).
  // The shadow is the one copy of the cells: it holds them in full whatever
  // part of them the terminal shows, less the blanks not yet sent.
  std::uint8_t cell(int row, int column) const;

  // A byte written to a standard output that is the terminal itself, beside
  // the cells: the bell, or a report written before the screen exists.
  void write_output_byte(std::uint8_t byte);

  // Everything again from the shadow, on a terminal whose screen, scroll
  // region and cursor may hold anything (after a resize or a stop).
  void repaint();

  // The bytes that give the terminal back as the shell expects it, wherever
  // its cursor is (prepared in advance for the crash path); and the same
  // appended with the cursor first put at the model's, after which the
  // terminal's cursor is no longer taken to be where the output left it.
  std::string give_back_bytes() const;
  void give_back();
  // While the game is stopped the shell may change the cursor's shape and
  // visibility: the next show sends both again.
  void forget_cursor_shape();
  // Whether the game has shown a cursor shape of its own, which the terminal
  // must then be given back.
  bool shape_changed() const { return shape_changed_; }

  // The bytes gathered so far, handed over and forgotten.
  std::string take_bytes();

 private:
  // A shadow cell whose content the terminal's screen is not known to hold.
  static constexpr int unknown_cell = -1;
  // The terminal's cursor column after a glyph in its last column, where a
  // wrap is pending.
  static constexpr int after_last_column = -1;

  int& shadow(int row, int column);
  int shadow(int row, int column) const;
  bool shows(int row, int column) const;
  int rows_shown() const;
  int columns_shown() const;
  int first_row_for(int cursor_row) const;
  int first_column_for(int cursor_column) const;
  bool shown_blank(int row) const;

  void move_to(int row, int column);
  bool vertical_way(int from, int to, bool after_carriage_return, std::string& way) const;
  bool horizontal_way(int row, int from, int to, std::string& way) const;
  bool line_feed_moves_down(int from, int to) const;
  bool inside_region(int row) const;
  void append_glyph(std::uint8_t byte);
  // A blank written to the cell and not yet sent.
  bool blank_pending(int row, int column) const;
  bool extends_blanks(int row, int column) const;
  void flush_blanks();
  void send_cursor_shape();
  void append_give_back(std::string& bytes, bool region_set, bool cursor_shown) const;
  void draw_row(int row, bool blank_already = false);
  void scroll_view(int rows);

  int width_;
  int height_;
  bool utf8_;
  bool linux_console_;
  bool line_moves_ = false;
  int rows_now_;
  int columns_now_;
  std::vector<int> shadow_;

  // The model's rows above the terminal's first row: more than zero only
  // while the terminal has fewer rows than the model and the model's cursor
  // lies below them.
  int rows_above_ = 0;
  // The model's columns left of the terminal's first, the same way for a
  // terminal with fewer columns.
  int columns_left_ = 0;
  // Blanks written but not yet sent, on one row of the model: they may go
  // out as an erase to the row's end. 0 when there are none.
  int blanks_row_ = 0;
  int blanks_first_ = 0;
  int blanks_last_ = 0;

  // Where the terminal's own cursor stands after the output so far, in the
  // terminal's rows and columns; 0 when not known.
  int at_row_ = 0;
  int at_column_ = 0;
  int cursor_row_ = 0;  // the model's cursor, 0 until it is first set
  int cursor_column_ = 0;
  std::optional<CursorShape> shape_;        // as last asked; none until then
  std::optional<CursorShape> shown_shape_;  // what the terminal shows now
  std::optional<CursorShape> shape_sent_;   // the last visible shape sent
  bool shape_changed_ = false;
  // The terminal's scroll region, in its rows; 0 for the whole screen.
  int region_top_ = 0;
  int region_bottom_ = 0;

  std::string out_;
};

}  // namespace ninthwise
