// Decodes raw-mode terminal input into PC keyboard keys: the escape sequences
// of the common terminals, typed UTF-8 text and the control bytes.
//
// Every input byte starts one of these shapes:
//   ESC [ ... and ESC O ...   a key's sequence, looked up in the table below;
//                             an unknown one is skipped up to its final byte
//   ESC ESC [ ... / ESC ESC O ...  the same key with Alt (rxvt's Alt prefix)
//   ESC <byte>                Alt with that key
//   ESC alone                 the Esc key, once nothing follows for a while
//   a byte 128 to 255         the start of a UTF-8 character
//   any other byte            the character key of that code
#include "console/terminal/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>

#include "console/terminal/code_page.hpp"

namespace ninthwise {

namespace {

constexpr char escape = '\x1b';

// Modifier bits as terminals number them: the modifier parameter of a
// sequence (the 5 in ESC [ 1 ; 5 D) is one more than the bits held.
constexpr std::uint8_t no_modifier = 0;
constexpr std::uint8_t shift = 1;
constexpr std::uint8_t alt = 2;
constexpr std::uint8_t ctrl = 4;

// Stands inside the tables for "the PC keyboard has no such key". It is the
// pair of Ctrl-Break, which therefore is never emitted.
constexpr BiosKey no_key = ctrl_break_key;

constexpr BiosKey extended(std::uint8_t scan) { return {0, scan}; }
constexpr BiosKey character(char code) { return {static_cast<std::uint8_t>(code), 0}; }

constexpr BiosKey escape_key = character(escape);
constexpr BiosKey ctrl_2_key = extended(3);
constexpr BiosKey backspace_key = character('\b');

// One key of the PC keyboard: what the BIOS reports for it alone and with
// Shift, Ctrl or Alt held.
struct PcKey {
  BiosKey plain;
  BiosKey with_shift;
  BiosKey with_ctrl;
  BiosKey with_alt;
};

// The grey cursor keys report the same key with Shift held.
constexpr PcKey home{extended(71), extended(71), extended(119), extended(151)};
constexpr PcKey up{extended(72), extended(72), extended(141), extended(152)};
constexpr PcKey page_up{extended(73), extended(73), extended(132), extended(153)};
constexpr PcKey left{extended(75), extended(75), extended(115), extended(155)};
constexpr PcKey centre{extended(76), extended(76), extended(143), no_key};
constexpr PcKey right{extended(77), extended(77), extended(116), extended(157)};
constexpr PcKey end{extended(79), extended(79), extended(117), extended(159)};
constexpr PcKey down{extended(80), extended(80), extended(145), extended(160)};
constexpr PcKey page_down{extended(81), extended(81), extended(118), extended(161)};
constexpr PcKey insert{extended(82), extended(82), extended(146), extended(162)};
constexpr PcKey del{extended(83), extended(83), extended(147), extended(163)};
constexpr PcKey tab{character('\t'), extended(15), extended(148), extended(165)};

constexpr PcKey function_key(int number) {
  if (number == 11) return {extended(133), extended(135), extended(137), extended(139)};
  if (number == 12) return {extended(134), extended(136), extended(138), extended(140)};
  auto n = static_cast<std::uint8_t>(number);
  return {extended(58 + n), extended(83 + n), extended(93 + n), extended(103 + n)};
}

// A key of the numeric keypad in application mode: it types its character.
constexpr PcKey keypad(char code) { return {character(code), character(code), no_key, no_key}; }

// The BIOS looks at Alt first, then Ctrl, then Shift: Ctrl-Shift-Left is
// Ctrl-Left, Alt-Ctrl-F1 is Alt-F1.
std::optional<BiosKey> press(const PcKey& key, std::uint8_t modifiers) {
  const BiosKey& pressed = (modifiers & alt)     ? key.with_alt
                           : (modifiers & ctrl)  ? key.with_ctrl
                           : (modifiers & shift) ? key.with_shift
                                                 : key.plain;
  if (pressed == no_key) return std::nullopt;
  return pressed;
}

// A key's sequence. A '_' stands for the modifier parameter: the entry is
// expanded for each of the digits 2 to 8.
struct Sequence {
  std::string_view bytes;
  PcKey key;
  std::uint8_t modifiers = no_modifier;
};

constexpr Sequence sequences[] = {
    // The keypad's centre key: xterm's Begin is ESC [ E, the Linux console's ESC [ G.
    {"\033[G", centre},

    // rxvt: Shift with the arrows.
    {"\033[a", up, shift},
    {"\033[b", down, shift},
    {"\033[c", right, shift},
    {"\033[d", left, shift},

    // rxvt: Ctrl with the arrows.
    {"\033Oa", up, ctrl},
    {"\033Ob", down, ctrl},
    {"\033Oc", right, ctrl},
    {"\033Od", left, ctrl},

    // Linux console: F1 to F5.
    {"\033[[A", function_key(1)},
    {"\033[[B", function_key(2)},
    {"\033[[C", function_key(3)},
    {"\033[[D", function_key(4)},
    {"\033[[E", function_key(5)},

    // Shift-Tab: xterm, rxvt, the Linux console, screen and tmux.
    {"\033[Z", tab, shift},

    // The numeric keypad in application mode types its characters.
    {"\033OM", keypad('\r')},
    {"\033Oj", keypad('*')},
    {"\033Ok", keypad('+')},
    {"\033Ol", keypad(',')},
    {"\033Om", keypad('-')},
    {"\033On", keypad('.')},
    {"\033Oo", keypad('/')},
    {"\033Op", keypad('0')},
    {"\033Oq", keypad('1')},
    {"\033Or", keypad('2')},
    {"\033Os", keypad('3')},
    {"\033Ot", keypad('4')},
    {"\033Ou", keypad('5')},
    {"\033Ov", keypad('6')},
    {"\033Ow", keypad('7')},
    {"\033Ox", keypad('8')},
    {"\033Oy", keypad('9')},
    {"\033OX", keypad('=')},
};

// Keys sent as an introducer and one final letter.
struct LetterKey {
  char letter;
  PcKey key;
};

constexpr LetterKey letter_keys[] = {
    // Arrows, Home, End and the keypad's centre key (Begin).
    {'A', up},
    {'B', down},
    {'C', right},
    {'D', left},
    {'H', home},
    {'F', end},
    {'E', centre},
    // F1 to F4.
    {'P', function_key(1)},
    {'Q', function_key(2)},
    {'R', function_key(3)},
    {'S', function_key(4)},
};

constexpr std::string_view letter_introducers[] = {
    "\033[",     // normal cursor mode: xterm, VT100, the Linux console, screen, tmux
    "\033O",     // application cursor mode, and F1 to F4 of xterm
    "\033[1;_",  // xterm with modifiers
    "\033O_",    // older xterm and konsole with modifiers
};

// Keys sent as ESC [ <number> and an ending.
struct NumberedKey {
  std::string_view number;
  PcKey key;
  std::uint8_t modifiers = no_modifier;
};

constexpr NumberedKey numbered_keys[] = {
    // The VT220 editing keys; Find and Select stand where Home and End are.
    {"1", home},
    {"2", insert},
    {"3", del},
    {"4", end},
    {"5", page_up},
    {"6", page_down},
    // rxvt's Home and End.
    {"7", home},
    {"8", end},
    // Function keys: the VT220 numbering with its gaps at 16 and 22.
    {"11", function_key(1)},
    {"12", function_key(2)},
    {"13", function_key(3)},
    {"14", function_key(4)},
    {"15", function_key(5)},
    {"17", function_key(6)},
    {"18", function_key(7)},
    {"19", function_key(8)},
    {"20", function_key(9)},
    {"21", function_key(10)},
    {"23", function_key(11)},
    {"24", function_key(12)},
    // rxvt and the Linux console send Shift-F1 to Shift-F10 as F11 to F20;
    // Shift-F1 and Shift-F2 thus cannot be told from F11 and F12.
    {"25", function_key(3), shift},
    {"26", function_key(4), shift},
    {"28", function_key(5), shift},
    {"29", function_key(6), shift},
    {"31", function_key(7), shift},
    {"32", function_key(8), shift},
    {"33", function_key(9), shift},
    {"34", function_key(10), shift},
};

struct NumberEnding {
  std::string_view bytes;
  std::uint8_t modifiers;
};

constexpr NumberEnding number_endings[] = {
    {"~", no_modifier},    // VT220, xterm, rxvt, the Linux console, screen, tmux
    {";_~", no_modifier},  // xterm with modifiers
    {"$", shift},          // rxvt
    {"^", ctrl},           // rxvt
    {"@", ctrl | shift},   // rxvt
};

// Alt with a key of the main block: the scan code of the key.
struct KeyRow {
  std::string_view keys;
  std::uint8_t first_scan;
};

constexpr KeyRow alt_rows[] = {
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
    {"1234567890-=", 120},  // the digit row has scan codes of its own with Alt
};

// Alt with a control key, as ESC and that key. ESC Tab is how the Linux
// console sends Shift-Tab.
struct AltControl {
  char byte;
  BiosKey key;
};

constexpr AltControl alt_controls[] = {
    {'\t', extended(15)},  // Shift-Tab
    {'\r', extended(28)},  // Alt-Enter
    {'\b', extended(14)},  // Alt-Backspace
    {'\x7f', extended(14)},
};

std::optional<BiosKey> alt_with(char byte) {
  char lower = (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
  for (const KeyRow& row : alt_rows) {
    auto at = row.keys.find(lower);
    if (at != std::string_view::npos) {
      return extended(static_cast<std::uint8_t>(row.first_scan + at));
    }
  }
  return std::nullopt;  // Alt with a punctuation key or the space bar: not a key here
}

struct Entry {
  std::string bytes;
  PcKey key;
  std::uint8_t modifiers;
};

void add_entry(std::vector<Entry>& table, std::string bytes, const PcKey& key,
               std::uint8_t modifiers) {
  auto mark = bytes.find('_');
  if (mark == std::string::npos) {
    table.push_back({std::move(bytes), key, modifiers});
    return;
  }
  for (char digit = '2'; digit <= '8'; ++digit) {
    bytes[mark] = digit;
    table.push_back({bytes, key, static_cast<std::uint8_t>(modifiers | (digit - '1'))});
  }
}

// Every known sequence, sorted. No entry is the start of another, so a
// complete match never waits.
std::vector<Entry> build_table() {
  std::vector<Entry> table;
  for (const Sequence& sequence : sequences) {
    add_entry(table, std::string(sequence.bytes), sequence.key, sequence.modifiers);
  }
  for (std::string_view introducer : letter_introducers) {
    for (const LetterKey& key : letter_keys) {
      add_entry(table, std::string(introducer) + key.letter, key.key, no_modifier);
    }
  }
  for (const NumberedKey& key : numbered_keys) {
    for (const NumberEnding& ending : number_endings) {
      add_entry(table, "\033[" + std::string(key.number) + std::string(ending.bytes), key.key,
                key.modifiers | ending.modifiers);
    }
  }
  std::sort(table.begin(), table.end(),
            [](const Entry& a, const Entry& b) { return a.bytes < b.bytes; });
  for (std::size_t i = 1; i < table.size(); ++i) {
    assert(!table[i].bytes.starts_with(table[i - 1].bytes));
  }
  return table;
}

const std::vector<Entry>& sequence_table() {
  static const std::vector<Entry> table = build_table();
  return table;
}

struct Lookup {
  const Entry* exact = nullptr;  // the entry these bytes are
  bool longer = false;           // some entry goes on beyond these bytes
};

Lookup look_up(std::string_view bytes) {
  const auto& table = sequence_table();
  auto found = std::lower_bound(
      table.begin(), table.end(), bytes,
      [](const Entry& entry, std::string_view wanted) { return entry.bytes < wanted; });
  Lookup result;
  if (found != table.end() && found->bytes == bytes) {
    result.exact = &*found;
    ++found;
  }
  result.longer = found != table.end() && std::string_view(found->bytes).starts_with(bytes);
  return result;
}

// What the bytes at the front of the held ones come to: how many of them one
// key (or nothing) takes. No value: they end inside an unfinished sequence.
struct Step {
  std::size_t consumed;
  std::optional<BiosKey> key;
};
using Outcome = std::optional<Step>;

std::uint8_t byte_at(std::string_view bytes, std::size_t index) {
  return static_cast<std::uint8_t>(bytes[index]);
}

bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// The parameter and intermediate bytes a sequence may hold before its final
// byte. After ESC O only digits and ';' come (ESC O 5 A).
bool continues(bool after_csi, std::uint8_t byte) {
  return byte >= (after_csi ? 0x20 : 0x30) && byte <= 0x3F;
}

// A sequence that is not in the table is skipped up to its final byte. A byte
// that cannot stand inside it ends it early and is decoded afresh, so a key
// typed into a broken sequence (Ctrl-C, say) is not lost. ESC O without a
// sequence after it is Alt-O.
Outcome skip_unknown(std::string_view sequence, bool expired, std::uint8_t extra_modifiers) {
  bool after_csi = sequence[1] == '[';
  auto lone_introducer = [&]() -> std::optional<BiosKey> {
    if (after_csi || extra_modifiers != no_modifier) return std::nullopt;
    return alt_with('O');
  };
  // The Linux console's function keys take one byte after ESC [ [.
  if (after_csi && sequence.size() > 2 && sequence[2] == '[') {
    if (sequence.size() == 3) return expired ? Outcome(Step{3, std::nullopt}) : std::nullopt;
    return Step{is_final(byte_at(sequence, 3)) ? 4u : 3u, std::nullopt};
  }
  for (std::size_t i = 2; i < sequence.size(); ++i) {
    std::uint8_t byte = byte_at(sequence, i);
    if (continues(after_csi, byte)) continue;
    if (is_final(byte)) return Step{i + 1, std::nullopt};
    return Step{i, i == 2 ? lone_introducer() : std::nullopt};
  }
  if (!expired) return std::nullopt;
  return Step{sequence.size(), sequence.size() == 2 ? lone_introducer() : std::nullopt};
}

// ESC [ or ESC O and what follows.
Outcome decode_sequence(std::string_view sequence, bool expired, std::uint8_t extra_modifiers) {
  Lookup found = look_up(sequence);
  if (found.exact) {
    return Step{sequence.size(), press(found.exact->key, found.exact->modifiers | extra_modifiers)};
  }
  if (found.longer && !expired) return std::nullopt;
  return skip_unknown(sequence, expired, extra_modifiers);
}

struct Utf8 {
  enum Kind { unfinished, complete, broken } kind;
  std::size_t length;  // bytes taken: the whole character, or those before the fault
  char32_t code = 0;
};

// One UTF-8 character at the front of the bytes (the first is 128 or above).
// Overlong forms, surrogates and values past U+10FFFF are broken.
Utf8 decode_utf8(std::string_view bytes) {
  std::uint8_t lead = byte_at(bytes, 0);
  std::size_t following;
  char32_t code;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    following = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    following = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    following = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8::broken, 1};
  }
  for (std::size_t i = 1; i <= following; ++i) {
    if (i >= bytes.size()) return {Utf8::unfinished, i};
    std::uint8_t byte = byte_at(bytes, i);
    if (byte < low || byte > high) return {Utf8::broken, i};
    code = (code << 6) | (byte & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Utf8::complete, following + 1, code};
}

// A typed character becomes the cell byte of the same picture.
Outcome decode_typed(std::string_view held, bool expired) {
  Utf8 typed = decode_utf8(held);
  switch (typed.kind) {
    case Utf8::unfinished:
      return expired ? Outcome(Step{held.size(), std::nullopt}) : std::nullopt;
    case Utf8::broken:
      return Step{typed.length, std::nullopt};
    case Utf8::complete:
      break;
  }
  auto byte = byte_of_glyph(typed.code);
  if (!byte) return Step{typed.length, std::nullopt};
  return Step{typed.length, character(static_cast<char>(*byte))};
}

// ESC ESC: rxvt's Alt before a key's sequence, or Esc pressed twice.
Outcome decode_alt_prefix(std::string_view held, bool expired) {
  if (held.size() == 2) return expired ? Outcome(Step{1, escape_key}) : std::nullopt;
  if (held[2] != '[' && held[2] != 'O') return Step{1, escape_key};
  Outcome inner = decode_sequence(held.substr(1), expired, alt);
  if (!inner) return std::nullopt;
  return Step{inner->consumed + 1, inner->key};
}

Outcome decode_escape(std::string_view held, bool expired) {
  if (held.size() == 1) return expired ? Outcome(Step{1, escape_key}) : std::nullopt;
  char next = held[1];
  if (next == '[' || next == 'O') return decode_sequence(held, expired, no_modifier);
  if (next == escape) return decode_alt_prefix(held, expired);
  if (byte_at(held, 1) >= 0x80) {
    // Alt with a character beyond ASCII: no key, but the whole character goes.
    Utf8 typed = decode_utf8(held.substr(1));
    if (typed.kind == Utf8::unfinished) {
      return expired ? Outcome(Step{held.size(), std::nullopt}) : std::nullopt;
    }
    return Step{1 + typed.length, std::nullopt};
  }
  for (const AltControl& control : alt_controls) {
    if (control.byte == next) return Step{2, control.key};
  }
  // No PC key is Alt with another control key: it is Esc, then that key,
  // which keeps a Ctrl-C typed right after Esc.
  if (byte_at(held, 1) < 0x20) return Step{1, escape_key};
  return Step{2, alt_with(next)};
}

BiosKey character_key(std::uint8_t byte) {
  if (byte == 0) return ctrl_2_key;        // Ctrl-2, Ctrl-@ and Ctrl-Space send NUL
  if (byte == 0x7F) return backspace_key;  // most terminals send DEL for Backspace
  return {byte, 0};
}

Outcome decode_next(std::string_view held, bool expired) {
  std::uint8_t first = byte_at(held, 0);
  if (first == escape) return decode_escape(held, expired);
  if (first >= 0x80) return decode_typed(held, expired);
  return Step{1, character_key(first)};
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<BiosKey>& keys) {
  for (char byte : bytes) {
    // An over-long sequence keeps its start and its latest byte: whether that
    // byte goes on, ends or breaks the sequence is all that still matters.
    if (held_.size() == max_held) {
      held_.back() = byte;
    } else {
      held_.push_back(byte);
    }
    resolve(false, keys);
  }
}

void KeyDecoder::elapsed(std::chrono::milliseconds quiet, std::vector<BiosKey>& keys) {
  if (quiet >= sequence_wait) resolve(true, keys);
}

void KeyDecoder::resolve(bool expired, std::vector<BiosKey>& keys) {
  while (!held_.empty()) {
    Outcome step = decode_next(held_, expired);
    if (!step) return;
    if (step->key && !(*step->key == ctrl_break_key)) keys.push_back(*step->key);
    held_.erase(0, step->consumed);
  }
}

}  // namespace ninthwise
