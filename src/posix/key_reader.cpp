// Keys from the terminal: the one wait, read(), the decoder.
#include "posix/key_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "errors/run_time_error.hpp"

namespace ninthwise {

// Carries terminal bytes through to queued keys: read() waits and fetches, feed() converts and
// decodes, and settle() resolves a sequence whose next byte never came. Both pass finished keys
// through decoded_ to the back of keys_. Taking a key needs a queue that is not empty, as nothing
// here checks it.
BiosKey KeyReader::take() {
  const BiosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

WaitEnd KeyReader::read(std::optional<WaitClock::time_point> deadline) {
  if (gone_) gone();
  // The earlier deadline wins, so an unfinished sequence can end the wait before the caller's own
  // time.
  if (const auto resolved = resolves_at(); resolved && (!deadline || *resolved < *deadline)) {
    deadline = resolved;
  }
  const WaitEnd end = wait_for(fd_, WaitFor::readable, deadline, signals_);
  if (end == WaitEnd::ready) {
    char bytes[256];
    const ssize_t count = ::read(fd_, bytes, sizeof bytes);
    if (count > 0) {
      feed(std::string_view(bytes, static_cast<std::size_t>(count)), WaitClock::now());
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      gone();
    }
  }
  // Runs after a timeout or signal too, since the deadline may have been the sequence's own.
  settle(WaitClock::now());
  return end;
}

void KeyReader::feed(std::string_view bytes, WaitClock::time_point now) {
  last_byte_ = now;
  if (typed_.passes_unchanged()) {
    decoder_.feed(bytes, decoded_);
  } else {
    decoder_.feed(typed_.to_utf8(bytes), decoded_);
  }
  queue_decoded();
}

void KeyReader::settle(WaitClock::time_point now) {
  if (!decoder_.pending()) return;
  decoder_.elapsed(std::chrono::duration_cast<std::chrono::milliseconds>(now - last_byte_),
                   decoded_);
  queue_decoded();
}

std::optional<WaitClock::time_point> KeyReader::resolves_at() const {
  if (!decoder_.pending()) return std::nullopt;
  return last_byte_ + KeyDecoder::sequence_wait;
}

void KeyReader::clear() {
  keys_.clear();
  typed_.clear();
  decoder_ = KeyDecoder{};
}

[[noreturn]] void KeyReader::gone() {
  // Set before the throw, so a later read() throws again without waiting on the descriptor.
  gone_ = true;
  throw HostSignal{SIGHUP};
}

void KeyReader::queue_decoded() {
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
}

}  // namespace ninthwise
