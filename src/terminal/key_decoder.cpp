// Decodes raw-mode terminal input into PC keyboard keys: the escape sequences
// of the common terminals, typed UTF-8 text and the control bytes.
//
// Every input byte starts one of these shapes:
//   ESC [ ... and ESC O ...   a key's sequence, looked up in the table below;
//                             an unknown one is skipped up to its final byte
//   ESC [ M and three values  a mouse report, dropped whole: a byte each
//                             (X10) or a UTF-8 character each (the extended
//                             form); the SGR form ESC [ < ... M or m and
//                             rxvt's ESC [ ... M are unknown sequences,
//                             dropped too
//   ESC ] ESC P ESC _ ESC ^ ESC X   a string (OSC, DCS, APC, PM, SOS) read
//                             to ESC \, BEL or the 8-bit ST and dropped whole;
//                             the 8-bit forms of the introducers and of ST
//                             come as UTF-8 characters (C2 9D is OSC), and
//                             the 8-bit CSI (C2 9B) reads as ESC [
//   ESC ESC [ ... / ESC ESC O ...  the same key with Alt (rxvt's Alt prefix)
//   ESC <byte>                Alt with that key
//   ESC alone                 the Esc key, once nothing follows for a while
//   a byte 128 to 255         the start of a UTF-8 character: the key of
//                             its cell byte, or Ctrl-G (the bell) for one
//                             the code page lacks
//   any other byte            the character key of that code
#include "terminal/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>

#include "terminal/code_page.hpp"

namespace ninthwise {

namespace {

constexpr char escape = '\x1b';
constexpr char bell = '\a';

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
constexpr BiosKey ctrl_2_key = extended(scan_code::ctrl_2);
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
constexpr PcKey grey(std::uint8_t plain, std::uint8_t with_ctrl, std::uint8_t with_alt) {
  return {extended(plain), extended(plain), extended(with_ctrl), extended(with_alt)};
}

constexpr PcKey home = grey(scan_code::home, scan_code::ctrl_home, scan_code::alt_home);
constexpr PcKey up = grey(scan_code::up, scan_code::ctrl_up, scan_code::alt_up);
constexpr PcKey page_up = grey(scan_code::page_up, scan_code::ctrl_page_up, scan_code::alt_page_up);
constexpr PcKey left = grey(scan_code::left, scan_code::ctrl_left, scan_code::alt_left);
constexpr PcKey centre{extended(scan_code::centre), extended(scan_code::centre),
                       extended(scan_code::ctrl_centre), no_key};
constexpr PcKey right = grey(scan_code::right, scan_code::ctrl_right, scan_code::alt_right);
constexpr PcKey end = grey(scan_code::end, scan_code::ctrl_end, scan_code::alt_end);
constexpr PcKey down = grey(scan_code::down, scan_code::ctrl_down, scan_code::alt_down);
constexpr PcKey page_down =
    grey(scan_code::page_down, scan_code::ctrl_page_down, scan_code::alt_page_down);
constexpr PcKey insert = grey(scan_code::insert, scan_code::ctrl_insert, scan_code::alt_insert);
constexpr PcKey del = grey(scan_code::del, scan_code::ctrl_del, scan_code::alt_del);
constexpr PcKey tab{character('\t'), extended(scan_code::shift_tab), extended(scan_code::ctrl_tab),
                    extended(scan_code::alt_tab)};

constexpr PcKey function_key(int number) {
  if (number == 11) {
    return {extended(scan_code::f11), extended(scan_code::shift_f11), extended(scan_code::ctrl_f11),
            extended(scan_code::alt_f11)};
  }
  if (number == 12) {
    return {extended(scan_code::f12), extended(scan_code::shift_f12), extended(scan_code::ctrl_f12),
            extended(scan_code::alt_f12)};
  }
  // F1 to F10 have consecutive codes in each of their four rows.
  auto nth = [number](std::uint8_t first) {
    return extended(static_cast<std::uint8_t>(first + number - 1));
  };
  return {nth(scan_code::f1), nth(scan_code::shift_f1), nth(scan_code::ctrl_f1),
          nth(scan_code::alt_f1)};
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
    {"qwertyuiop", scan_code::alt_q},
    {"asdfghjkl", scan_code::alt_a},
    {"zxcvbnm", scan_code::alt_z},
    {"1234567890-=", scan_code::alt_1},  // the digit row has scan codes of its own with Alt
};

// Alt with a control key, as ESC and that key. ESC Tab is how the Linux
// console sends Shift-Tab.
struct AltControl {
  char byte;
  BiosKey key;
};

constexpr AltControl alt_controls[] = {
    {'\t', extended(scan_code::shift_tab)},
    {'\r', extended(scan_code::alt_enter)},
    {'\b', extended(scan_code::alt_backspace)},
    {'\x7f', extended(scan_code::alt_backspace)},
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

// The strings a terminal sends, by the byte after ESC: OSC (colours, titles),
// DCS (status and capability answers), APC, PM and SOS. ESC \ ends one.
constexpr std::string_view string_introducers = "]P_^X";
constexpr char string_terminator = '\\';

// The same control as one 8-bit byte: ESC and a byte from 64 to 95 are the
// code 64 above that byte.
constexpr char32_t eight_bit(char final) { return static_cast<char32_t>(final) + 0x40; }

bool opens_string(char32_t eight_bit_code) {
  return eight_bit_code >= eight_bit('@') && eight_bit_code <= eight_bit('_') &&
         string_introducers.find(static_cast<char>(eight_bit_code - 0x40)) !=
             std::string_view::npos;
}

// One known sequence of the expanded table.
struct Entry {
  static constexpr std::size_t most_bytes = 8;
  std::array<char, most_bytes> bytes{};
  std::size_t length = 0;
  PcKey key{};
  std::uint8_t modifiers = no_modifier;
  constexpr std::string_view view() const { return {bytes.data(), length}; }
};

constexpr std::size_t expansions(std::string_view bytes) {
  return bytes.find('_') == std::string_view::npos ? 1 : 7;
}

// How many entries the sources below expand to.
constexpr std::size_t entry_count() {
  std::size_t count = 0;
  for (const Sequence& sequence : sequences) count += expansions(sequence.bytes);
  for (std::string_view introducer : letter_introducers) {
    count += std::size(letter_keys) * expansions(introducer);
  }
  for (const NumberEnding& ending : number_endings) {
    count += std::size(numbered_keys) * expansions(ending.bytes);
  }
  return count;
}

using Table = std::array<Entry, entry_count()>;

// Appends the parts' bytes as one entry, or as one for each of the modifier
// digits 2 to 8 where a part holds '_'.
constexpr void add_entry(Table& table, std::size_t& next,
                         std::initializer_list<std::string_view> parts, const PcKey& key,
                         std::uint8_t modifiers) {
  Entry entry{};
  entry.key = key;
  entry.modifiers = modifiers;
  std::size_t mark = Entry::most_bytes;
  for (std::string_view part : parts) {
    for (char byte : part) {
      if (byte == '_') mark = entry.length;
      entry.bytes[entry.length++] = byte;
    }
  }
  if (mark == Entry::most_bytes) {
    table[next++] = entry;
    return;
  }
  for (char digit = '2'; digit <= '8'; ++digit) {
    entry.bytes[mark] = digit;
    entry.modifiers = static_cast<std::uint8_t>(modifiers | (digit - '1'));
    table[next++] = entry;
  }
}

// Every known sequence, sorted, built by the compiler.
constexpr Table sequence_table = [] {
  Table table{};
  std::size_t next = 0;
  for (const Sequence& sequence : sequences) {
    add_entry(table, next, {sequence.bytes}, sequence.key, sequence.modifiers);
  }
  for (std::string_view introducer : letter_introducers) {
    for (const LetterKey& key : letter_keys) {
      add_entry(table, next, {introducer, std::string_view(&key.letter, 1)}, key.key, no_modifier);
    }
  }
  for (const NumberedKey& key : numbered_keys) {
    for (const NumberEnding& ending : number_endings) {
      add_entry(table, next, {"\033[", key.number, ending.bytes}, key.key,
                key.modifiers | ending.modifiers);
    }
  }
  std::sort(table.begin(), table.end(),
            [](const Entry& a, const Entry& b) { return a.view() < b.view(); });
  return table;
}();

// No entry is the start of another, so a complete match never waits.
constexpr bool prefix_free(const Table& table) {
  for (std::size_t i = 1; i < table.size(); ++i) {
    if (table[i].view().starts_with(table[i - 1].view())) return false;
  }
  return true;
}
static_assert(prefix_free(sequence_table));

struct Lookup {
  const Entry* exact = nullptr;  // the entry these bytes are
  bool longer = false;           // some entry goes on beyond these bytes
};

Lookup look_up(std::string_view bytes) {
  auto found = std::lower_bound(
      sequence_table.begin(), sequence_table.end(), bytes,
      [](const Entry& entry, std::string_view wanted) { return entry.view() < wanted; });
  Lookup result;
  if (found != sequence_table.end() && found->view() == bytes) {
    result.exact = &*found;
    ++found;
  }
  result.longer = found != sequence_table.end() && found->view().starts_with(bytes);
  return result;
}

// What the bytes at the front of the held ones come to, as a key table
// answers: a complete key, bytes that are no key and go (a sequence the PC
// keyboard has no key for, a mouse report), or a partial sequence that waits
// for more.
struct Outcome {
  enum Kind { complete, discarded, partial, string_opened };
  Kind kind;
  std::size_t consumed = 0;  // complete, discarded, string_opened: the bytes taken
  BiosKey key{};             // complete: the key
};

constexpr Outcome partial{Outcome::partial};
constexpr Outcome complete(std::size_t consumed, BiosKey key) {
  return {Outcome::complete, consumed, key};
}
constexpr Outcome discarded(std::size_t consumed) { return {Outcome::discarded, consumed}; }
// A string's introducer: the string's own bytes come after these.
constexpr Outcome string_opened(std::size_t consumed) { return {Outcome::string_opened, consumed}; }
// A key the bytes may or may not make.
constexpr Outcome taken(std::size_t consumed, std::optional<BiosKey> key) {
  return key ? complete(consumed, *key) : discarded(consumed);
}
// Unfinished bytes: waiting for more, or all dropped once nothing more comes.
constexpr Outcome unfinished(std::size_t held, bool expired) {
  return expired ? discarded(held) : partial;
}

std::uint8_t byte_at(std::string_view bytes, std::size_t index) {
  return static_cast<std::uint8_t>(bytes[index]);
}

bool is_continuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }
bool starts_two_bytes(std::uint8_t byte) { return byte >= 0xC2 && byte <= 0xDF; }

bool is_control(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// The parameter and intermediate bytes a sequence may hold before its final
// byte. After ESC O only digits and ';' come (ESC O 5 A).
bool continues(bool after_csi, std::uint8_t byte) {
  return byte >= (after_csi ? 0x20 : 0x30) && byte <= 0x3F;
}

// A sequence that is not in the table is skipped up to its final byte. A byte
// that cannot stand inside it ends it early and is decoded afresh, so a key
// typed into a broken sequence (Ctrl-C, say) is not lost. ESC O without a
// sequence after it is Alt-O. The SGR mouse report (ESC [ < b ; x ; y and M
// or m) and rxvt's (ESC [ b ; x ; y M) go whole this way: their bytes are
// all parameters up to the final M or m.
Outcome skip_unknown(std::string_view sequence, bool expired, std::uint8_t extra_modifiers) {
  bool after_csi = sequence[1] == '[';
  auto lone_introducer = [&]() -> std::optional<BiosKey> {
    if (after_csi || extra_modifiers != no_modifier) return std::nullopt;
    return alt_with('O');
  };
  // The Linux console's function keys take one byte after ESC [ [.
  if (after_csi && sequence.size() > 2 && sequence[2] == '[') {
    if (sequence.size() == 3) return unfinished(3, expired);
    return discarded(is_final(byte_at(sequence, 3)) ? 4u : 3u);
  }
  for (std::size_t i = 2; i < sequence.size(); ++i) {
    std::uint8_t byte = byte_at(sequence, i);
    if (continues(after_csi, byte)) continue;
    if (is_final(byte)) return discarded(i + 1);
    return taken(i, i == 2 ? lone_introducer() : std::nullopt);
  }
  if (!expired) return partial;
  return taken(sequence.size(), sequence.size() == 2 ? lone_introducer() : std::nullopt);
}

// The mouse report: ESC [ M and three values (the button and the column and
// row, each plus 32), all of it dropped. A terminal whose mouse reporting an
// earlier program left on sends one for every click. X10 sends each value as
// one byte of any value; the extended form sends a value beyond 127 as a
// two-byte UTF-8 character, so a byte that starts one and the continuation
// after it are one value. (X10 bytes read that way would need a column past
// 161 and a row past 95 at once.)
constexpr std::string_view mouse_report = "\033[M";
constexpr int mouse_values = 3;

Outcome skip_mouse_report(std::string_view report, bool expired) {
  std::size_t at = mouse_report.size();
  for (int value = 0; value < mouse_values; ++value) {
    if (at >= report.size()) return unfinished(report.size(), expired);
    if (starts_two_bytes(byte_at(report, at))) {
      if (at + 1 >= report.size()) return unfinished(report.size(), expired);
      if (is_continuation(byte_at(report, at + 1))) ++at;
    }
    ++at;
  }
  return discarded(at);
}

// ESC [ or ESC O and what follows.
Outcome decode_sequence(std::string_view sequence, bool expired, std::uint8_t extra_modifiers) {
  if (sequence.starts_with(mouse_report)) return skip_mouse_report(sequence, expired);
  Lookup found = look_up(sequence);
  if (found.exact) {
    return taken(sequence.size(),
                 press(found.exact->key, found.exact->modifiers | extra_modifiers));
  }
  if (found.longer && !expired) return partial;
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
  if (starts_two_bytes(lead)) {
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

// A typed character becomes the cell byte of the same picture. A terminal
// that sends 8-bit controls sends each as a character of its own (C2 9D is
// OSC, C2 9B is CSI). A lone byte from 80 to 9F is no control here: in
// UTF-8 it is a continuation byte, often the rest of a broken character.
Outcome decode_typed(std::string_view held, bool expired) {
  Utf8 typed = decode_utf8(held);
  switch (typed.kind) {
    case Utf8::unfinished:
      return unfinished(held.size(), expired);
    case Utf8::broken:
      return discarded(typed.length);
    case Utf8::complete:
      break;
  }
  if (opens_string(typed.code)) return string_opened(typed.length);
  if (typed.code == eight_bit('[')) {
    // Two bytes for the two of ESC [: what follows reads as after those, and
    // the bytes taken count the same.
    std::string seven{escape, '['};
    seven.append(held.substr(typed.length));
    return decode_sequence(seven, expired, no_modifier);
  }
  // A C1 control typed alone is no key. A character the code page has no
  // place for is a key all the same, which rings the bell as Ctrl-G does.
  if (typed.code < 0xA0) return discarded(typed.length);
  auto byte = byte_of_glyph(typed.code);
  if (!byte) return complete(typed.length, character(bell));
  return complete(typed.length, character(static_cast<char>(*byte)));
}

// ESC ESC: rxvt's Alt before a key's sequence, or Esc pressed twice.
Outcome decode_alt_prefix(std::string_view held, bool expired) {
  if (held.size() == 2) return expired ? complete(1, escape_key) : partial;
  if (held[2] != '[' && held[2] != 'O') return complete(1, escape_key);
  Outcome inner = decode_sequence(held.substr(1), expired, alt);
  if (inner.kind != Outcome::partial) ++inner.consumed;
  return inner;
}

Outcome decode_escape(std::string_view held, bool expired) {
  if (held.size() == 1) return expired ? complete(1, escape_key) : partial;
  char next = held[1];
  if (next == '[' || next == 'O') return decode_sequence(held, expired, no_modifier);
  if (next == escape) return decode_alt_prefix(held, expired);
  if (string_introducers.find(next) != std::string_view::npos) {
    // ESC P and ESC X alone are Alt-P and Alt-X; a string has more to it,
    // sent in the same go.
    if (held.size() == 2) return expired ? taken(2, alt_with(next)) : partial;
    return string_opened(2);
  }
  if (byte_at(held, 1) >= 0x80) {
    // Alt with a character beyond ASCII: no key, but the whole character goes.
    Utf8 typed = decode_utf8(held.substr(1));
    if (typed.kind == Utf8::unfinished) return unfinished(held.size(), expired);
    return discarded(1 + typed.length);
  }
  for (const AltControl& control : alt_controls) {
    if (control.byte == next) return complete(2, control.key);
  }
  // No PC key is Alt with another control key: it is Esc, then that key,
  // which keeps a Ctrl-C typed right after Esc.
  if (byte_at(held, 1) < 0x20) return complete(1, escape_key);
  return taken(2, alt_with(next));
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
  return complete(1, character_key(first));
}

}  // namespace

// The 8-bit ST is the character of code 9C, C2 9C. C2 only ever starts a
// character, so a 9C within another character of a UTF-8 text (a title)
// ends nothing.
KeyDecoder::OpenString::Step KeyDecoder::OpenString::take(std::uint8_t byte) {
  if (after_escape) {
    // ESC and another byte start a new sequence. Before a control byte
    // (another ESC, say) the ESC is taken as the string's ST cut short, and
    // only the control byte is decoded afresh.
    after_escape = false;
    if (byte == string_terminator) return Step::ended;
    return is_control(byte) ? Step::broken : Step::broken_after_escape;
  }
  if (byte == escape) {
    after_escape = true;
    return Step::inside;
  }
  // OSC ends with BEL as often as with ST; no string holds one otherwise, so
  // a BEL ends any of them (and never rings).
  if (byte == bell) return Step::ended;
  // No string a terminal sends holds another control byte: this one is a key
  // typed after a string that lost its end.
  if (is_control(byte)) return Step::broken;
  if (after_c2 && byte == eight_bit(string_terminator)) return Step::ended;
  after_c2 = byte == 0xC2;
  if (++length == max_string) return Step::ended;
  return Step::inside;
}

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
    if (string_) {
      take_string_byte();
      continue;
    }
    const Outcome step = decode_next(held_, expired);
    if (step.kind == Outcome::partial) return;
    if (step.kind == Outcome::complete && !(step.key == ctrl_break_key)) keys.push_back(step.key);
    if (step.kind == Outcome::string_opened) string_ = OpenString{};
    held_.erase(0, step.consumed);
  }
  // A terminal sends a string in one go: a pause inside one means its end
  // was lost, and what comes after the pause is keys again.
  if (expired) string_.reset();
}

void KeyDecoder::take_string_byte() {
  const char byte = held_.front();
  held_.erase(0, 1);
  switch (string_->take(static_cast<std::uint8_t>(byte))) {
    case OpenString::Step::inside:
      return;
    case OpenString::Step::ended:
      break;
    case OpenString::Step::broken:
      held_.insert(0, 1, byte);
      break;
    case OpenString::Step::broken_after_escape:
      held_.insert(held_.begin(), {escape, byte});
      break;
  }
  string_.reset();
}

}  // namespace ninthwise
