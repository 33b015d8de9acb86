// The display for a terminal that addresses its cursor: the cells turned
// into the bytes that bring the terminal from what it shows to what the
// cells hold. No I/O: the bytes gather in a buffer that the caller takes and
// writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/platform.hpp"
#include "terminal/cells.hpp"
#include "terminal/code_page.hpp"
#include "terminal/display.hpp"

namespace ninthwise {

// How the terminal shows glyphs and the cursor's shapes.
struct RendererSetup {
  bool utf8 = false;           // glyphs beyond ASCII as UTF-8, else '?'
  bool linux_console = false;  // the Linux console's own cursor shapes
  // A terminal of another character set: each glyph as it writes it, in
  // place of UTF-8 or '?'.
  std::optional<GlyphBytes> glyph_bytes;
};

class Renderer : public Display {
 public:
  Renderer(const Cells& cells, const RendererSetup& setup);

  void set_terminal_size(int rows, int columns) override;
  void set_line_moves(bool exact) override { line_moves_ = exact; }
  // The model's column that the terminal's first column shows.
  int first_column_shown() const { return view_.columns_left + 1; }

  // Cells and scrolls are turned into bytes at once, but for blanks, which
  // wait for what follows them on their row (an erase may then stand for
  // them); the cursor only at present(), as the net change since the last
  // one.
  void cell_written(int row, int column, std::uint8_t byte) override;
  void rows_scrolled(int top, int bottom) override;
  void rows_blanked(int top, int bottom) override;
  void output_byte(std::uint8_t byte) override;
  void present() override;
  // A hide that present() left for later is sent now.
  void before_wait() override;
  // Everything again from the cells, on a terminal whose screen, scroll
  // region and cursor may hold anything.
  void redraw() override;

  // The terminal given back with the cursor first put at the model's, after
  // which the terminal's cursor is no longer taken to be where the output
  // left it. After a stop the shell may have changed the cursor's shape and
  // visibility: the next show sends both again.
  void stop() override;
  void end() override;
  // Wherever the terminal's cursor is: the scroll region reset, the cursor
  // shown, and its shape reset once the game has shown one of its own.
  std::string crash_bytes() const override;
  bool crash_bytes_changed() override;

  std::string take_bytes() override;

 private:
  // A shadow cell whose content the terminal's screen is not known to hold.
  static constexpr int unknown_cell = -1;
  // The terminal's cursor column after a glyph in its last column, where a
  // wrap is pending.
  static constexpr int after_last_column = -1;

  // The part of the model the terminal shows, by the model's rows above the
  // terminal's first row and columns left of its first. More than zero only
  // while the terminal is smaller than the model and the model's cursor lies
  // beyond it.
  struct View {
    int rows_above = 0;
    int columns_left = 0;
  };
  // Where the terminal's own cursor stands after the output so far, in the
  // terminal's rows and columns; 0 when not known.
  struct TerminalCursor {
    int row = 0;
    int column = 0;
  };
  // Blanks written but not yet sent, on one row of the model: they may go
  // out as an erase to the row's end. Row 0 when there are none.
  struct PendingBlanks {
    int row = 0;
    int first = 0;
    int last = 0;
  };
  // The cursor's shape on the terminal.
  struct ShapeShown {
    std::optional<CursorShape> now;   // what the terminal shows now
    std::optional<CursorShape> sent;  // the last visible shape sent
    bool changed = false;             // the game has shown a shape of its own
    bool change_told = false;         // crash_bytes_changed() has said so
  };
  // The terminal's scroll region, in its rows; 0 for the whole screen.
  struct ScrollRegion {
    int top = 0;
    int bottom = 0;
  };

  int& shadow(int row, int column);
  int shadow(int row, int column) const;
  bool shows(int row, int column) const;
  int rows_shown() const;
  int columns_shown() const;
  int first_row_for(int cursor_row) const;
  int first_column_for(int cursor_column) const;
  bool shown_blank(int row) const;
  bool cursor_visible() const;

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
  void give_back();
  void draw_row(int row, bool blank_already = false);
  void scroll_view(int rows);

  const Cells& cells_;
  RendererSetup setup_;
  GlyphBytes glyph_bytes_;  // what shows each cell byte
  bool line_moves_ = false;
  int rows_now_;  // the terminal's size now
  int columns_now_;
  // What the terminal shows in each cell of the model that it shows; a cell
  // outside the view is drawn from the cells when it comes into view.
  std::vector<int> shadow_;
  View view_;
  TerminalCursor at_;
  PendingBlanks blanks_;
  ShapeShown shape_;
  ScrollRegion region_;
  std::string out_;
};

}  // namespace ninthwise
