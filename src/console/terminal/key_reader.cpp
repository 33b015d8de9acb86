// Keys from the terminal: the one wait, read(), the decoder.
#include "console/terminal/key_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "errors/run_time_error.hpp"

namespace ninthwise {

// The queue must not be empty, since front() and pop_front() on an empty deque are undefined;
// PosixTerminal::take_key() loops on has_key() first.
BiosKey KeyReader::take() {
  const BiosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

WaitEnd KeyReader::read(std::optional<WaitClock::time_point> deadline) {
  if (gone_) gone();
  if (decoder_.pending()) {
    const auto resolved = last_byte_ + KeyDecoder::sequence_wait;
    // The earlier time wins: with the last byte at 100 ms and no deadline, the wait ends at 150
    // ms; a deadline of 120 ms stands and leaves the sequence pending.
    if (!deadline || resolved < *deadline) deadline = resolved;
  }
  const WaitEnd end = wait_for(fd_, WaitFor::readable, deadline, signals_);
  if (end == WaitEnd::ready) {
    char bytes[256];
    const ssize_t count = ::read(fd_, bytes, sizeof bytes);
    if (count > 0) {
      last_byte_ = WaitClock::now();
      decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count)), decoded_);
      keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
      // The decoder appends, so keys left here would be queued a second time by the next feed.
      decoded_.clear();
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      gone();
    }
  }
  settle_pending_sequence();
  return end;
}

void KeyReader::clear() {
  keys_.clear();
  // With nothing pending, the old last_byte_ no longer matters.
  decoder_ = KeyDecoder{};
}

[[noreturn]] void KeyReader::gone() {
  // Set before the throw, so that a later read() throws again without touching the descriptor.
  gone_ = true;
  throw HostSignal{SIGHUP};
}

// An unfinished sequence (a lone Esc, say) resolves once nothing has come
// for the decoder's wait.
void KeyReader::settle_pending_sequence() {
  if (!decoder_.pending()) return;
  // The cast truncates: 49.9 ms counts as 49, still short of sequence_wait.
  const auto quiet =
      std::chrono::duration_cast<std::chrono::milliseconds>(WaitClock::now() - last_byte_);
  decoder_.elapsed(quiet, decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
}

}  // namespace ninthwise
