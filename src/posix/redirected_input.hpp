// A redirected standard input, read in blocks through the one wait and
// handed out a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "posix/signals.hpp"

namespace ninthwise {

class RedirectedInput {
 public:
  RedirectedInput(int fd, const SignalWatch& signals) : fd_(fd), signals_(signals) {}

  // The next byte, waiting for it; nothing at the input's end, then and at
  // every later call. A signal that ends the wait is handed to on_signal,
  // which throws to end the program or returns to wait on. A read that
  // fails raises "Device I/O error".
  std::optional<std::uint8_t> next_byte(const std::function<void()>& on_signal);
  // Whether the next byte (or the end) is known without reading.
  bool has_buffered() const { return next_ < buffer_.size() || ended_; }

 private:
  int fd_;
  const SignalWatch& signals_;
  std::string buffer_;    // the bytes of the last read
  std::size_t next_ = 0;  // the first of them not handed out
  bool ended_ = false;    // the input has no more bytes
};

}  // namespace ninthwise
