// The keyboard source: the one-key slot over the platform's keyboard, the
// filter of recognised keys, and the bytes of a redirected standard input.
#include "console/keyboard.hpp"

#include "console/pc_keys.hpp"
#include "errors/run_time_error.hpp"

namespace ninthwise {

namespace {

// The enhanced keyboard's own cursor keys come with these characters.
constexpr std::uint8_t enhanced_marks[] = {224, 240};
// Typed with Alt and the keypad, this character never reaches a reader.
constexpr std::uint8_t dropped_character = 253;

constexpr std::uint8_t line_feed = 10;

}  // namespace

std::optional<KeyEvent> KeySource::recognised(BiosKey key) const {
  if (key == ctrl_break_key) return KeyEvent{KeyEvent::Kind::ctrl_break, 0};
  const bool extended = key.character == 0 || key.character == enhanced_marks[0] ||
                        key.character == enhanced_marks[1];
  if (extended) {
    if (!extended_keys[key.scan].recognised) return std::nullopt;
    return KeyEvent{KeyEvent::Kind::extended, key.scan};
  }
  if (key.character == dropped_character) return std::nullopt;
  return KeyEvent{KeyEvent::Kind::character, key.character};
}

bool KeySource::key_waiting() {
  if (input_redirected_) return false;
  while (!slot_) {
    if (!platform_.peek_key()) return false;
    slot_ = recognised(platform_.take_key());
  }
  return true;
}

std::optional<KeyEvent> KeySource::read_key() {
  if (input_redirected_) {
    for (;;) {
      const std::optional<std::uint8_t> byte = platform_.read_input_byte();
      if (!byte) return std::nullopt;
      if (*byte == line_feed || *byte == 0) continue;
      return KeyEvent{KeyEvent::Kind::character, *byte};
    }
  }
  if (slot_) {
    const KeyEvent key = *slot_;
    slot_.reset();
    return key;
  }
  for (;;) {
    if (const std::optional<KeyEvent> key = recognised(platform_.take_key())) return key;
  }
}

Text KeySource::poll_key(CallSite site) try {
  if (input_redirected_) {
    const std::optional<std::uint8_t> byte = platform_.read_input_byte();
    if (!byte) end_program();
    return Text(1, static_cast<char>(*byte));
  }
  while (key_waiting()) {
    const KeyEvent key = *slot_;
    slot_.reset();
    switch (key.kind) {
      case KeyEvent::Kind::character:
        return Text(1, static_cast<char>(key.code));
      case KeyEvent::Kind::extended:
        return Text{'\0', static_cast<char>(key.code)};
      case KeyEvent::Kind::ctrl_break:
        break;  // dropped: a poll is never interrupted
    }
  }
  return Text{};
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

}  // namespace ninthwise
