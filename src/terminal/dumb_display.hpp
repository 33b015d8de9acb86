// The display for a terminal that says it is dumb (TERM=dumb: an editor's
// shell buffer, a serial console, a screen reader's terminal). Such a
// terminal prints text and understands CR, LF, BS and BEL, nothing that
// addresses the cursor, and nothing tells how it wraps at the end of a row.
// So the cells are shown as the stream of lines a printer would make of
// them, and the line being edited is echoed within one row, never in its
// last column: a line longer than the row scrolls sideways, with a mark
// where text is hidden at either side, and once it is finished it is
// written whole, as a redirected output has it. No I/O: the bytes gather
// for the caller to take.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/cells.hpp"
#include "terminal/code_page.hpp"
#include "terminal/display.hpp"

namespace ninthwise {

class DumbDisplay final : public Display {
 public:
  // The terminal's row is taken to be as wide as the cells; the glyphs are
  // as the terminal's character set shows them, each one column of
  // printable text or '?'.
  DumbDisplay(const Cells& cells, const GlyphBytes& glyphs)
      : cells_(cells), glyphs_(glyphs), width_(cells.width()) {}

  // Nothing that a stream could use.
  void set_terminal_size(int /*rows*/, int /*columns*/) override {}
  void set_line_moves(bool /*exact*/) override {}

  void cell_written(int row, int column, std::uint8_t byte) override;
  void rows_scrolled(int top, int bottom) override;
  // A clear ends the stream's line: the cells start again from there.
  void rows_blanked(int top, int bottom) override;
  // The bell, or a report's bytes written before there are cells.
  void output_byte(std::uint8_t byte) override;

  // The stream printed up to the cursor. An echo begins at the first present
  // that shows the cursor (the editor waiting for a key), where the cursor
  // then stands, and ends at the first present after something else wrote
  // to the cells once the cursor was hidden (the line finished, the break).
  void present() override;
  void before_wait() override {}
  // A stream cannot be drawn again.
  void redraw() override {}

  // Nothing sent needs undoing; at the end the stream is printed up to the
  // cursor.
  void stop() override {}
  void end() override;
  std::string crash_bytes() const override { return {}; }
  bool crash_bytes_changed() override { return false; }

  std::string take_bytes() override;

 private:
  // The echo of the line being edited.
  struct Echo {
    bool on = false;
    int row = 0;  // where the line starts in the cells
    int column = 0;
    std::string lead;   // what the terminal's row shows before it
    std::string text;   // the line's cells from its start, as shown
    std::string shown;  // the row's part after the lead as the terminal shows it
    int first = 0;      // the text's offset in the part's first column
    int at = 0;         // the terminal's cursor, from the part's first column
    // The cursor was hidden at the last present: what is written to the
    // cells now is no longer the line's, and then the echo is over.
    bool closed = false;
    int closed_row = 0;  // the cursor's row then
    bool over = false;
  };

  // A column as the display keeps it: the cell byte where the terminal shows
  // its glyph, a blank for a blank glyph, else '?'.
  char shown_as(std::uint8_t byte) const;
  // The column's glyph to the terminal.
  void send(char column);
  int offset_in_line(int row, int column) const;
  int room() const;

  // The stream.
  void print_up_to(int row, int column);
  void print_row(int row, int last_column);
  void print(char c);
  void line_end();
  bool row_continues(int row, int to_row, int to_column) const;
  int last_filled(int row) const;

  // The echo.
  void begin_echo();
  void draw_echo();
  void window_for(int cursor, int length);
  std::string window() const;
  void move_echo_cursor(int column);
  void end_echo();

  const Cells& cells_;
  GlyphBytes glyphs_;
  int width_;
  // The stream's place in the cells: the next cell to print, on the row the
  // terminal's current line shows (below 1 once it has scrolled away);
  // column width + 1 once the row's last cell is printed.
  int row_ = 1;
  int column_ = 1;
  // The terminal's row as printed so far; width_ glyphs when its last column
  // is filled, where the terminal's own rule decides what comes next.
  std::string printed_;
  Echo echo_;
  // The bell rang since the last present.
  bool rang_ = false;
  std::string out_;
};

}  // namespace ninthwise
