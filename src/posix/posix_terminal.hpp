// The console on a POSIX terminal: the composition of the display target
// chosen at start, the terminal's modes, the cells and the display that
// shows them (the renderer, or a dumb terminal's display), the key reader and
// the standard streams, every wait through the one wait, and the terminal
// given back on every way out.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "console/platform.hpp"
#include "posix/display_target.hpp"
#include "posix/key_reader.hpp"
#include "posix/locale_charset.hpp"
#include "posix/redirected_input.hpp"
#include "posix/signals.hpp"
#include "posix/terminal_modes.hpp"
#include "posix/terminal_output.hpp"
#include "posix/terminal_setup.hpp"
#include "posix/wait.hpp"
#include "terminal/cells.hpp"
#include "terminal/display.hpp"

namespace ninthwise {

// Where the terminal finds its streams: the process's own, unless a test
// drives it over a pseudo-terminal.
struct TerminalStreams {
  int input = 0;
  int output = 1;
  // Opened as the display when the output is not a terminal but the input is.
  const char* controlling_terminal = "/dev/tty";
};

class PosixTerminal final : public Platform {
 public:
  PosixTerminal() : PosixTerminal(TerminalStreams{}) {}
  explicit PosixTerminal(const TerminalStreams& streams);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  DisplayMode display_mode() override;
  void write_cell(int row, int column, std::uint8_t byte) override;
  void set_cursor(int row, int column) override;
  void set_cursor_shape(CursorShape shape) override;
  void scroll_rows(int top, int bottom) override;
  void blank_rows(int top, int bottom) override;

  std::optional<BiosKey> peek_key() override;
  BiosKey take_key() override;
  void flush_keys() override;
  void flush_keys_and_wait() override;

  bool stream_is_console(StandardStream stream) override;
  std::optional<std::uint8_t> read_input_byte() override;
  void write_output_byte(std::uint8_t byte) override;
  void direct_console_output(std::uint8_t byte) override;
  bool output_failed() override {
    return target_.output_is_tty() ? output_.display_gone() : output_.output_gone();
  }

  bool set_break_checking(bool on) override;
  void pause(std::chrono::milliseconds time) override;
  void present() override;
  void flush_output() override;
  void restore() override;
  TimeOfDay time_of_day() override;

  // The byte the screen model holds in a cell (rows and columns 1-based).
  std::uint8_t cell(int row, int column) const { return cells_.at(row, column); }

  // Whether the caller had this signal ignored: an end by it is then an exit
  // status rather than a death by the signal.
  bool caller_ignores(int signal) const { return signals_.ignored_by_caller(signal); }

 private:
  void arm_emergency();
  bool in_foreground() const;
  void wait_for_foreground();
  // Raw mode and the crash path's restore, once in the foreground.
  void take_terminal();

  // Output.
  // The display's bytes join the display target's output.
  void gather_display_bytes();
  void present_and_hand_over(TerminalOutput::Handover what);
  void to_standard_output(std::uint8_t byte, bool due_now);
  void repaint();
  void query_size();
  void before_waiting();

  // Waits.
  void attend_signals();
  void suspend();
  void resume();
  // Any platform call but peek_key: a caller asking for a key after it is no
  // longer only waiting, and the next peek only looks.
  void next_peek_only_looks() { last_peek_found_nothing_ = false; }

  // The handlers' record of signals from outside, and the wake pipe.
  SignalWatch signals_;
  // Which streams are terminals, and the display's descriptor.
  DisplayTarget target_;
  // The keyboard's modes: as found, raw while the game runs.
  TerminalModes modes_;
  // Standard input when it is a terminal, or -1.
  int keyboard_fd_;
  // The character set the terminal is taken to speak: the locale's.
  LocaleCharset charset_;
  // What the terminal was taken to be at start.
  TerminalSetup setup_;
  // The screen model's cells and cursor, and what shows them on the
  // display target: the renderer, or on a terminal that says it is dumb the
  // dumb terminal's display.
  Cells cells_;
  std::unique_ptr<Display> display_;
  // The bytes on their way to the display and to standard output.
  TerminalOutput output_;
  // The keyboard's bytes decoded into keys, queued until taken.
  KeyReader keys_;
  // A redirected standard input, a byte at a time.
  RedirectedInput input_;
  // The last peek found no key and nothing else was asked since: a peek now
  // is a polling loop waiting, and blocks until something happens.
  bool last_peek_found_nothing_ = false;
  // The terminal is the game's: its modes raw, the screen the game's.
  bool claimed_ = false;
  // The terminal has been given back; signals no longer change it.
  bool restored_ = false;
  // Only kept so that it reads back as the end sequence set it.
  bool break_checking_ = true;
};

}  // namespace ninthwise
