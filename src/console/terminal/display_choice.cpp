// The display chosen once at start from the standard streams.
#include "console/terminal/display_choice.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace ninthwise {

// Draws on the output descriptor if it is a terminal, and otherwise opens the controlling
// terminal, provided the input is one.
DisplayChoice::DisplayChoice(int input_fd, int output_fd, const char* controlling_terminal)
    : input_is_tty_(isatty(input_fd) == 1), output_is_tty_(isatty(output_fd) == 1) {
  if (output_is_tty_) {
    fd_ = output_fd;
    return;
  }
  if (!input_is_tty_) return;
  // O_NOCTTY keeps this open from giving the process a controlling terminal.
  const int fd = open(controlling_terminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (isatty(fd) != 1) {
    close(fd);
    return;
  }
  fd_ = fd;
  // Set only for a descriptor opened here, so the destructor leaves output_fd open.
  owned_ = true;
}

DisplayChoice::~DisplayChoice() {
  if (owned_) close(fd_);
}

}  // namespace ninthwise
