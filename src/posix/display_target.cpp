// The display chosen once at start from the standard streams.
#include "posix/display_target.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace ninthwise {

namespace {

// The terminal at this path opened for the display, or -1.
int open_terminal(const char* path) {
  if (path == nullptr) return -1;
  const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (isatty(fd) != 1) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

DisplayTarget::DisplayTarget(int input_fd, int output_fd, const char* controlling_terminal)
    : input_is_tty_(isatty(input_fd) == 1), output_is_tty_(isatty(output_fd) == 1) {
  if (output_is_tty_) {
    // Standard output itself where the terminal has no name to open again.
    fd_ = open_terminal(ttyname(output_fd));
    owned_ = fd_ >= 0;
    if (!owned_) fd_ = output_fd;
    return;
  }
  if (!input_is_tty_) return;
  fd_ = open_terminal(controlling_terminal);
  owned_ = fd_ >= 0;
}

DisplayTarget::~DisplayTarget() {
  if (owned_) close(fd_);
}

}  // namespace ninthwise
