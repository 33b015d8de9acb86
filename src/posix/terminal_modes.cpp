// Raw mode set and undone with tcsetattr, each retried on EINTR.
#include "posix/terminal_modes.hpp"

#include <cerrno>

namespace ninthwise {

namespace {

bool set_modes(int fd, const termios& modes) {
  int result;
  do {
    result = tcsetattr(fd, TCSANOW, &modes);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

TerminalModes::TerminalModes(int keyboard_fd) : keyboard_fd_(keyboard_fd) {
  saved_ok_ = keyboard_fd_ >= 0 && tcgetattr(keyboard_fd_, &saved_) == 0;
}

// Nothing echoed, no signal from Ctrl-C, Ctrl-Z or Ctrl-\, no flow control by
// Ctrl-S and Ctrl-Q, Enter as 13, and output bytes as sent (every move is an
// explicit escape sequence).
void TerminalModes::enter_raw() {
  if (!saved_ok_) return;
  termios raw = saved_;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // read() after poll() returns what is there; 0 then means the line hung up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_ = set_modes(keyboard_fd_, raw);
}

void TerminalModes::leave_raw() {
  if (!raw_) return;
  set_modes(keyboard_fd_, saved_);
  raw_ = false;
}

void TerminalModes::arm_emergency(SignalWatch& signals, int display_fd,
                                  std::string_view give_back) const {
  signals.arm_emergency(keyboard_fd_, saved_ok_ ? &saved_ : nullptr, display_fd,
                        display_fd >= 0 ? give_back : std::string_view{});
}

}  // namespace ninthwise
