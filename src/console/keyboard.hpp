// The keyboard source: keys from the platform's keyboard, or the bytes of a
// redirected standard input, with the one-key slot that key_waiting fills.
#pragma once

#include <cstdint>
#include <optional>

#include "console/platform.hpp"
#include "errors/run_time_error.hpp"
#include "types/text.hpp"

namespace ninthwise {

struct KeyEvent {
  enum class Kind { character, extended, ctrl_break };
  Kind kind;
  std::uint8_t code;  // the character code, or the scan code of an extended key
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KeySource {
 public:
  KeySource(Platform& platform, bool input_redirected)
      : platform_(platform), input_redirected_(input_redirected) {}

  bool input_redirected() const { return input_redirected_; }

  // No key waiting: the empty text. A character key: one character; an
  // extended key: the character 0 and its scan code. With the input
  // redirected: its next byte, waiting for it; at its end the program ends.
  // An error raised while reading is reported at the call.
  Text poll_key(CallSite site = {});

  // A key is waiting, without waiting for one. Always false when redirected.
  bool key_waiting();

  // The next key, waiting for it. With the input redirected: the next byte
  // as a character key (line feeds and the byte 0 are skipped), or nothing
  // at the end of the input.
  std::optional<KeyEvent> read_key();

 private:
  std::optional<KeyEvent> recognised(BiosKey key) const;

  Platform& platform_;
  bool input_redirected_;
  std::optional<KeyEvent> slot_;
};

}  // namespace ninthwise
