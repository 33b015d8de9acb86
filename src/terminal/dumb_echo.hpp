// A terminal that says it is dumb (TERM=dumb: an editor's shell buffer, a
// logging terminal) understands printable text, CR, LF, BS and BEL, and
// nothing that addresses the cursor. Its screen is the plain stream that a
// redirected standard output gets; the line the editor edits is echoed on
// the stream's current line as it is typed: new text printed, a shorter
// text blanked over, the cursor moved left by BS, and a move too far for BS
// made by a CR and the line printed again up to the cursor. Each character
// takes one column, shown as the terminal's character set has it. No I/O:
// the bytes gather for the caller to take.
#pragma once

#include <cstdint>
#include <string>

#include "console/platform.hpp"
#include "terminal/cells.hpp"
#include "terminal/code_page.hpp"
#include "terminal/display.hpp"

namespace ninthwise {

class DumbEcho final : public Display {
 public:
  // The glyphs as the terminal's character set shows them, each one column
  // of printable text or '?'.
  DumbEcho(const Cells& cells, const GlyphBytes& glyphs)
      : cells_(cells), glyphs_(glyphs), width_(cells.width()) {}

  // Nothing that the echo could use: it never addresses the cursor.
  void set_terminal_size(int /*rows*/, int /*columns*/) override {}
  void set_line_moves(bool /*exact*/) override {}

  // The model's changes, as far as they touch the echo.
  void cell_written(int row, int column, std::uint8_t byte) override;
  void rows_scrolled(int top, int bottom) override;
  void rows_blanked(int /*top*/, int /*bottom*/) override {}
  // A byte of the plain stream. Anything but the bell first ends an echo:
  // the stream goes on from where the echo began, over it.
  void output_byte(std::uint8_t byte) override;

  // The echo brought up to the model's cells and cursor. An echo begins at
  // the first present that shows the cursor (the editor waiting for a key),
  // where the model's cursor then stands.
  void present() override;
  void before_wait() override {}
  // A stream cannot be drawn again.
  void redraw() override {}

  // Nothing was sent that the shell must have undone; at the end, what is
  // left of an echo the stream did not cover is blanked.
  void stop() override {}
  void end() override;
  std::string crash_bytes() const override { return {}; }
  bool crash_bytes_changed() override { return false; }

  std::string take_bytes() override;

 private:
  // A column of the line, as the echo keeps it: the cell byte where the
  // terminal shows its glyph, a blank for a blank glyph, else '?'.
  char shown_as(std::uint8_t byte) const;
  void send(char column);
  static char at_or_blank(const std::string& text, int offset);
  int offset_of(int row, int column) const;
  char shown_at(int offset) const;
  void move_to(int offset);
  void end_echo();
  void blank_leftover();

  const Cells& cells_;
  GlyphBytes glyphs_;
  int width_;             // the model's columns, to follow the echo across rows
  bool echoing_ = false;  // an echo is on the terminal's current line
  int origin_row_ = 1;    // where the echo began in the model
  int origin_column_ = 1;
  int extent_ = 0;    // cells the editor has written, from the origin
  std::string echo_;  // the echo as the terminal shows it
  int at_ = 0;        // the terminal's cursor, from the echo's origin
  std::string line_;  // the stream's bytes since its last line end
  int leftover_ = 0;  // columns of an ended echo not yet written over
  std::string out_;
};

}  // namespace ninthwise
