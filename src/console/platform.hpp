// The machine under the console: text display, keyboard, standard streams and
// clock. One implementation drives a POSIX terminal; the tests have a double.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/bios_key.hpp"
#include "numbers/clock.hpp"

namespace ninthwise {

enum class CursorShape {
  hidden,
  underline,   // overwrite mode: the bottom line of the cell
  half_block,  // insert mode: from the middle of the cell to its bottom
};

enum class StandardStream { input, output };

// The text mode in use, asked once at start. Rows and columns are 1-based.
struct DisplayMode {
  int width;
  int height;
  int cursor_row;
  int cursor_column;
};

class Platform : public Clock {
 public:
  // Display. Every cell is shown in light grey on black.
  virtual DisplayMode display_mode() = 0;
  virtual void write_cell(int row, int column, std::uint8_t byte) = 0;
  virtual void set_cursor(int row, int column) = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
  // Rows top + 1 to bottom move up one row; row bottom becomes blank.
  virtual void scroll_rows(int top, int bottom) = 0;
  virtual void blank_rows(int top, int bottom) = 0;

  // Keyboard. peek_key does not wait for a key, except when it is asked
  // again with nothing waiting and no other call since: the caller is then a
  // polling loop that only waits, and the peek blocks until a key or a signal
  // comes, so that the loop costs no CPU and no wake-up. The key stays
  // queued. take_key waits.
  virtual std::optional<BiosKey> peek_key() = 0;
  virtual BiosKey take_key() = 0;
  virtual void flush_keys() = 0;
  // Discard the keys typed ahead, then wait for one key press, not shown.
  virtual void flush_keys_and_wait() = 0;

  // Standard streams. read_input_byte is for a redirected standard input and
  // gives nothing at its end.
  virtual bool stream_is_console(StandardStream stream) = 0;
  virtual std::optional<std::uint8_t> read_input_byte() = 0;
  virtual void write_output_byte(std::uint8_t byte) = 0;
  // A byte for standard output with no break test: the bell, the fatal report.
  virtual void direct_console_output(std::uint8_t byte) = 0;
  // The bytes of a report in order, each as direct_console_output.
  void direct_console_text(std::string_view bytes) {
    for (const char c : bytes) direct_console_output(static_cast<std::uint8_t>(c));
  }
  // Whether a write to standard output has failed: what is written to it
  // since is dropped, so a report written there is not seen.
  virtual bool output_failed() = 0;

  // Returns the break checking as it was; the end sequence sets it back.
  virtual bool set_break_checking(bool on) = 0;

  // A short pause (the closing prompt's wait before it discards keys).
  virtual void pause(std::chrono::milliseconds time) = 0;

  // Every console operation presents before it returns: the display is
  // brought up to date with the model. The output itself is gathered as a
  // file stream is, the display's and a redirected standard output's alike,
  // so that an update reaches the terminal in one write: it is handed over
  // when a block fills, at the present after direct console output, at the
  // latest when the program is about to wait for input or to pause, and at
  // flush_output(), which the end calls last and after a report (and which
  // fails as present() does, so the end's last bytes are reported like any
  // others).
  virtual void present() = 0;
  virtual void flush_output() { present(); }

  // Give the console back as it was found: modes, cursor shown with its
  // default shape at the model's cursor. The screen's text stays.
  virtual void restore() = 0;
};

}  // namespace ninthwise
