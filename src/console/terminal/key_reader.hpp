// The keyboard of a terminal in raw mode: bytes read through the one wait
// into the key decoder, the keys it completes queued in order.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "console/bios_key.hpp"
#include "console/terminal/key_decoder.hpp"
#include "console/terminal/signals.hpp"
#include "console/terminal/wait.hpp"

namespace ninthwise {

class KeyReader {
 public:
  // No keyboard (fd < 0): the reads wait for a signal or the deadline alone.
  KeyReader(int fd, const SignalWatch& signals) : fd_(fd), signals_(signals) {}

  bool has_key() const { return !keys_.empty(); }
  BiosKey front() const { return keys_.front(); }
  BiosKey take();

  // Reads what the keyboard has, waiting for it up to the deadline (none:
  // until something comes). While a sequence is unfinished the wait ends
  // when the decoder's wait for its next byte does, and the sequence is then
  // resolved. The keyboard's terminal gone (end of file, EIO, a hang-up)
  // ends the program as a hang-up, then and at every later read.
  WaitEnd read(std::optional<WaitClock::time_point> deadline);

  // Drops the keys queued and any sequence half read; the terminal's own
  // queue is the caller's to flush.
  void clear();

 private:
  [[noreturn]] void gone();
  void settle_pending_sequence();

  int fd_;
  const SignalWatch& signals_;
  KeyDecoder decoder_;
  std::vector<BiosKey> decoded_;
  std::deque<BiosKey> keys_;
  WaitClock::time_point last_byte_{};
  bool gone_ = false;
};

}  // namespace ninthwise
