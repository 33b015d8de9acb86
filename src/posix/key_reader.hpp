// The keyboard of a terminal in raw mode: bytes read through the one wait
// into the key decoder, the keys it completes queued in order.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/bios_key.hpp"
#include "posix/locale_charset.hpp"
#include "posix/signals.hpp"
#include "posix/wait.hpp"
#include "terminal/key_decoder.hpp"

namespace ninthwise {

class KeyReader {
 public:
  // No keyboard (fd < 0): the reads wait for a signal or the deadline alone.
  // The keyboard types in the named character set (LocaleCharset::name).
  KeyReader(int fd, const SignalWatch& signals, const std::string& charset)
      : fd_(fd), signals_(signals), typed_(charset) {}

  bool has_key() const { return !keys_.empty(); }
  BiosKey front() const { return keys_.front(); }
  BiosKey take();

  // Reads what the keyboard has, waiting for it up to the deadline (none:
  // until something comes). While a sequence is unfinished the wait ends
  // when the decoder's wait for its next byte does, and the sequence is then
  // resolved. The keyboard's terminal gone (end of file, EIO, a hang-up)
  // ends the program as a hang-up, then and at every later read.
  WaitEnd read(std::optional<WaitClock::time_point> deadline);

  // The parts of read() that take the time as given, not from the clock:
  // bytes read at `now` go to the decoder and the keys they complete are
  // queued; an unfinished sequence (a lone Esc, say) resolves once nothing
  // has come for the decoder's wait by `now`, the moment resolves_at gives.
  void feed(std::string_view bytes, WaitClock::time_point now);
  void settle(WaitClock::time_point now);
  std::optional<WaitClock::time_point> resolves_at() const;

  // Drops the keys queued and any sequence half read; the terminal's own
  // queue is the caller's to flush.
  void clear();

 private:
  [[noreturn]] void gone();
  void queue_decoded();

  int fd_;                             // the keyboard, or -1
  const SignalWatch& signals_;         // what ends a wait besides a byte
  TypedText typed_;                    // the keyboard's bytes as UTF-8
  KeyDecoder decoder_;                 // bytes into keys, a sequence half read
  std::vector<BiosKey> decoded_;       // the keys of one feed, on their way
  std::deque<BiosKey> keys_;           // decoded and not yet taken
  WaitClock::time_point last_byte_{};  // when the last bytes were read
  bool gone_ = false;                  // the keyboard's terminal went away
};

}  // namespace ninthwise
