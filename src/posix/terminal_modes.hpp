// The keyboard's terminal modes: saved at start, raw while the game runs,
// given back on every way out, the crash path armed to give them back too.
#pragma once

#include <termios.h>

#include <string_view>

#include "posix/signals.hpp"

namespace ninthwise {

class TerminalModes {
 public:
  // Saves the modes of the keyboard's terminal; no keyboard (fd < 0), or
  // modes that cannot be read, and nothing is ever changed.
  explicit TerminalModes(int keyboard_fd);
  // Gives the modes back if they are still raw.
  ~TerminalModes() { leave_raw(); }
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // Keys arrive byte by byte as typed, nothing acted on by the terminal;
  // output bytes go out as sent.
  void enter_raw();
  void leave_raw();

  // The crash path sets the saved modes and writes these bytes, prepared in
  // advance, to the display (fd < 0: none). Armed before the modes change
  // and again whenever the bytes do.
  void arm_emergency(SignalWatch& signals, int display_fd, std::string_view give_back) const;

 private:
  int keyboard_fd_;
  termios saved_{};
  bool saved_ok_ = false;
  bool raw_ = false;
};

}  // namespace ninthwise
