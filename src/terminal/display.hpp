// A way of showing the cells on a terminal. The host changes the cells, then
// tells the display what changed; the display gathers the bytes that bring
// the terminal up to date, which the host takes and writes. No I/O.
//
// Two displays: the renderer, for a terminal that addresses its cursor, and
// the dumb terminal's display, for one that only prints.
#pragma once

#include <cstdint>
#include <string>

namespace ninthwise {

class Display {
 public:
  virtual ~Display() = default;

  // What the terminal is: its size now, and whether CR and LF move its
  // cursor exactly (its output processing passes them on as sent).
  virtual void set_terminal_size(int rows, int columns) = 0;
  virtual void set_line_moves(bool exact) = 0;

  // The cells' changes, each told once the cells hold it. The cursor and its
  // shape are read from the cells at present().
  virtual void cell_written(int row, int column, std::uint8_t byte) = 0;
  virtual void rows_scrolled(int top, int bottom) = 0;
  virtual void rows_blanked(int top, int bottom) = 0;
  // A byte written to a standard output that is the terminal itself, beside
  // the cells: the bell, or a report written before the screen exists.
  virtual void output_byte(std::uint8_t byte) = 0;

  // The terminal brought up to the cells and their cursor.
  virtual void present() = 0;
  // The program is about to wait: what present() left for later is due.
  virtual void before_wait() = 0;
  // Everything again, onto a terminal whose screen may hold anything (after
  // a resize, or back from a stop).
  virtual void redraw() = 0;

  // The terminal given back as the shell expects it: for a stop, after
  // which the next present takes it again, and at the end.
  virtual void stop() = 0;
  virtual void end() = 0;
  // The bytes that give the terminal back from wherever its cursor is,
  // prepared in advance for the crash path; and whether the game has changed
  // something (the cursor's shape) since these were last asked for.
  virtual std::string crash_bytes() const = 0;
  virtual bool crash_bytes_changed() = 0;

  // The bytes gathered so far, handed over and forgotten.
  virtual std::string take_bytes() = 0;
};

}  // namespace ninthwise
