// A redirected standard input through the one wait.
#include "posix/redirected_input.hpp"

#include <unistd.h>

#include <cerrno>

#include "errors/run_time_error.hpp"
#include "posix/wait.hpp"

namespace ninthwise {

std::optional<std::uint8_t> RedirectedInput::next_byte(const std::function<void()>& on_signal) {
  while (next_ >= buffer_.size()) {
    if (ended_) return std::nullopt;
    if (wait_for(fd_, WaitFor::readable, std::nullopt, signals_) != WaitEnd::ready) {
      on_signal();
      continue;
    }
    char bytes[4096];
    const ssize_t count = read(fd_, bytes, sizeof bytes);
    if (count > 0) {
      buffer_.assign(bytes, static_cast<std::size_t>(count));
      next_ = 0;
    } else if (count == 0 || errno == EBADF) {
      // A closed standard input has nothing more to give, like an empty one.
      ended_ = true;
    } else if (errno != EINTR && errno != EAGAIN) {
      ended_ = true;
      raise_error(device_io_error);
    }
  }
  return static_cast<std::uint8_t>(buffer_[next_++]);
}

}  // namespace ninthwise
