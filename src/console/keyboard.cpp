// The keyboard source: the one-key slot over the platform's keyboard, the
// filter of recognised keys, and the bytes of a redirected standard input.
#include "console/keyboard.hpp"

#include <array>

#include "errors/run_time_error.hpp"

namespace ninthwise {

namespace {

// The scan codes of the extended keys the program knows; all others are
// dropped as they are read.
constexpr std::array<bool, 256> recognised_scan_codes = [] {
  std::array<bool, 256> known{};
  const auto mark = [&known](int first, int last) {
    for (int scan = first; scan <= last; ++scan) known[static_cast<std::size_t>(scan)] = true;
  };
  mark(3, 3);      // Ctrl-2
  mark(15, 15);    // Shift-Tab
  mark(16, 25);    // Alt-Q to Alt-P
  mark(30, 38);    // Alt-A to Alt-L
  mark(44, 50);    // Alt-Z to Alt-M
  mark(59, 68);    // F1 to F10
  mark(71, 73);    // Home, Up, PgUp
  mark(75, 75);    // Left
  mark(77, 77);    // Right
  mark(79, 83);    // End, Down, PgDn, Ins, Del
  mark(84, 113);   // Shift-, Ctrl- and Alt-F1 to F10
  mark(114, 119);  // Ctrl-PrtSc, Ctrl-Left, Ctrl-Right, Ctrl-End, Ctrl-PgDn, Ctrl-Home
  mark(120, 131);  // Alt-1 to Alt-0, Alt-minus, Alt-equals
  mark(132, 132);  // Ctrl-PgUp
  mark(133, 140);  // F11, F12 and their Shift, Ctrl and Alt forms
  return known;
}();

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
    if (!recognised_scan_codes[key.scan]) return std::nullopt;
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

Text KeySource::poll_key() {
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
}

}  // namespace ninthwise
