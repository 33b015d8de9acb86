// Where the game's screen goes: standard output when it is a terminal; when
// only the keyboard is at a terminal, the controlling terminal; else nowhere
// (the model still runs, nothing is shown). The display is opened afresh
// where it can be, non-blocking: the open file of standard output is shared
// with the shell and must keep its flags, this one is the program's own, and
// a write to it that the terminal cannot take returns at once instead of
// blocking, so that the one wait is where the program waits for it.
#pragma once

namespace ninthwise {

class DisplayTarget {
 public:
  DisplayTarget(int input_fd, int output_fd, const char* controlling_terminal);
  ~DisplayTarget();
  DisplayTarget(const DisplayTarget&) = delete;
  DisplayTarget& operator=(const DisplayTarget&) = delete;

  bool input_is_tty() const { return input_is_tty_; }
  bool output_is_tty() const { return output_is_tty_; }
  // The display's descriptor, or -1 for none.
  int fd() const { return fd_; }
  // A write to it never blocks (it may then take only part of the bytes).
  bool nonblocking() const { return owned_; }

 private:
  bool input_is_tty_;
  bool output_is_tty_;
  int fd_ = -1;
  bool owned_ = false;  // opened here, non-blocking, closed here
};

}  // namespace ninthwise
