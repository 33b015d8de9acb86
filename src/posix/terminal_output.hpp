// The output side of the terminal: the bytes gathered for the display and
// for a redirected standard output, written through the one wait, and what
// is known of each stream after a failed write. Both are gathered the way a
// fully buffered file stream is: handed over when a block fills, when direct
// console output (the bell, a report) asks for it, and whenever the caller
// is about to wait or to end. So an update of the screen, however many
// prints it takes, reaches the terminal in one write.
#pragma once

#include <string>
#include <string_view>

#include "posix/signals.hpp"
#include "posix/wait.hpp"

namespace ninthwise {

class TerminalOutput {
 public:
  // No display: display_fd < 0. A display that never blocks is written
  // first and waited for only when it takes nothing.
  TerminalOutput(int display_fd, bool display_nonblocking, int output_fd,
                 const SignalWatch& signals);

  // Whether the display's bytes are shown: there is one, and it has not
  // gone away.
  bool displayed() const { return display_fd_ >= 0 && !display_gone_; }
  bool display_gone() const { return display_gone_; }
  bool output_gone() const { return stdout_gone_; }

  void to_display(std::string_view bytes);
  void to_output(char byte);
  // Direct console output: what is gathered goes out with the next flush of
  // what is due.
  void make_due() { due_ = true; }

  // What a flush hands over: only what is due (a stream's full block, or
  // everything once direct console output asked for it), as at a present;
  // or all that is gathered, before a wait and at the end.
  enum class Handover { what_is_due, all_gathered };
  // What a failed write does: end the program (hang-up, the ending signal),
  // or nothing more, once the program is giving the terminal back anyway.
  enum class OnFailure { end_program, go_on };

  // Writes what is gathered, the display's first. A display that fails has
  // gone away (hang-up): with OnFailure::end_program the program then ends as if hung
  // up. Both are written before either failure is answered; later output to
  // a stream that failed is dropped, so the end sequence can still run. A
  // write that an ending signal cut short ends the program as that signal
  // does at a key wait, once; what it had left is dropped, and later writes
  // go out as far as the stream takes them without waiting.
  void flush(Handover what, OnFailure on_failure);

 private:
  const SignalWatch& signals_;
  int display_fd_;             // the display's, or -1
  int output_fd_;              // standard output
  WriteStart display_start_;   // how a write to the display begins
  WriteStart stdout_start_;    // and one to standard output
  std::string display_out_;    // gathered for the display
  std::string stdout_out_;     // gathered for a redirected standard output
  bool display_gone_ = false;  // a write to the display failed
  bool stdout_gone_ = false;   // a write to standard output failed
  // The signal of a write cut short has been thrown.
  bool cut_write_thrown_ = false;
  // Direct console output waits for the next present.
  bool due_ = false;
};

}  // namespace ninthwise
