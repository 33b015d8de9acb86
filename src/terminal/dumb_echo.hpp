// A terminal that says it is dumb (TERM=dumb: an editor's shell buffer, a
// logging terminal) understands printable text, CR, LF, BS and BEL, and
// nothing that addresses the cursor. Its screen is the plain stream that a
// redirected standard output gets; the line the editor edits is echoed on
// the stream's current line as it is typed: new text printed, a shorter
// text blanked over, the cursor moved left by BS, and a move too far for BS
// made by a CR and the line printed again up to the cursor. No I/O: the
// bytes gather for the caller to take.
#pragma once

#include <cstdint>
#include <string>

#include "console/platform.hpp"
#include "terminal/renderer.hpp"

namespace ninthwise {

class DumbEcho {
 public:
  explicit DumbEcho(int width) : width_(width) {}

  // A byte of the plain stream. Anything but the bell first ends an echo:
  // the stream goes on from where the echo began, over it.
  void plain(std::uint8_t byte);

  // The model's changes, as the renderer is told them too.
  void cursor_at(int row, int column);
  void cursor_shape(CursorShape shape) { shown_cursor_ = shape != CursorShape::hidden; }
  void cell_written(int row, int column);
  void window_scrolled();

  // The echo brought up to the model's cells and cursor. An echo begins at
  // the first present that shows the cursor (the editor waiting for a key),
  // where the model's cursor then stands.
  void present(const Renderer& model);

  // At the end: what is left of an echo the stream did not cover is blanked.
  void finish();

  std::string take_bytes();

 private:
  static char shown_as(std::uint8_t byte);
  static char at_or_blank(const std::string& text, int offset);
  int offset_of(int row, int column) const;
  char shown_at(int offset) const;
  void move_to(int offset);
  void end_echo();
  void blank_leftover();

  int width_;                  // the model's columns, to follow the echo across rows
  bool shown_cursor_ = false;  // the model's cursor is shown: the editor waits
  int cursor_row_ = 1;         // the model's cursor
  int cursor_column_ = 1;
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
