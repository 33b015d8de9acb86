// Tests of the terminal key decoder: every sequence it knows, fed whole, byte
// by byte and with pauses, and the input it must drop or resolve late.
#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ninthwise {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<BiosKey>;

constexpr BiosKey ext(std::uint8_t scan) { return {0, scan}; }
constexpr BiosKey chr(std::uint8_t code) { return {code, 0}; }

constexpr BiosKey esc_key = chr(27);

// Keys as text, so a failure shows which keys came out.
std::string show(const Keys& keys) {
  std::string text;
  for (const BiosKey& key : keys) {
    text += '{';
    text += std::to_string(key.character);
    text += ',';
    text += std::to_string(key.scan);
    text += "} ";
  }
  return text.empty() ? "none" : text;
}

std::string show_bytes(const std::string& bytes) {
  std::string text;
  for (unsigned char byte : bytes) {
    if (byte == 27) {
      text += "ESC ";
    } else if (byte < 32 || byte >= 127) {
      text += "\\x" + std::to_string(byte) + " ";
    } else {
      text += static_cast<char>(byte);
      text += ' ';
    }
  }
  return text;
}

// All bytes at once, then the wait that resolves whatever is left.
Keys decode_then_wait(const std::string& bytes) {
  KeyDecoder decoder;
  Keys keys;
  decoder.feed(bytes, keys);
  decoder.elapsed(KeyDecoder::sequence_wait, keys);
  EXPECT_FALSE(decoder.pending());
  return keys;
}

// Fed in two reads, split at `at`, then the wait.
Keys decode_in_two_reads(const std::string& bytes, std::size_t at) {
  KeyDecoder decoder;
  Keys keys;
  decoder.feed(std::string_view(bytes).substr(0, at), keys);
  decoder.elapsed(KeyDecoder::sequence_wait - 1ms, keys);
  decoder.feed(std::string_view(bytes).substr(at), keys);
  decoder.elapsed(KeyDecoder::sequence_wait, keys);
  EXPECT_FALSE(decoder.pending());
  return keys;
}

// One byte a read, then the wait.
Keys decode_byte_by_byte_then_wait(const std::string& bytes) {
  KeyDecoder decoder;
  Keys keys;
  for (char byte : bytes) decoder.feed(std::string(1, byte), keys);
  decoder.elapsed(KeyDecoder::sequence_wait, keys);
  EXPECT_FALSE(decoder.pending());
  return keys;
}

// The bytes between the keys a and b go whole, however they are read:
// whole, byte by byte, or in two reads split at any point. The b completes
// at once, so nothing of the bytes is left waiting.
void expect_dropped_between_keys(const std::string& dropped) {
  const std::string bytes = "a" + dropped + "b";
  const std::string expected = show({chr('a'), chr('b')});
  KeyDecoder decoder;
  Keys keys;
  decoder.feed(bytes, keys);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(show(keys), expected) << "fed whole";
  EXPECT_EQ(show(decode_byte_by_byte_then_wait(bytes)), expected) << "fed byte by byte";
  for (std::size_t at = 1; at < bytes.size(); ++at) {
    EXPECT_EQ(show(decode_in_two_reads(bytes, at)), expected) << "split at " << at;
  }
}

struct DroppedBytes {
  const char* name;
  std::string bytes;
};

void expect_each_dropped_between_keys(const std::vector<DroppedBytes>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_dropped_between_keys(c.bytes);
  }
}

struct KnownSequence {
  std::string bytes;
  BiosKey key;
};

// What a PC key reports alone and with Shift, Ctrl or Alt.
struct PcCodes {
  BiosKey plain, shift, ctrl, alt;
};

constexpr PcCodes home{ext(scan_code::home), ext(scan_code::home), ext(scan_code::ctrl_home),
                       ext(scan_code::alt_home)};
constexpr PcCodes up{ext(scan_code::up), ext(scan_code::up), ext(scan_code::ctrl_up),
                     ext(scan_code::alt_up)};
constexpr PcCodes page_up{ext(scan_code::page_up), ext(scan_code::page_up),
                          ext(scan_code::ctrl_page_up), ext(scan_code::alt_page_up)};
constexpr PcCodes left{ext(scan_code::left), ext(scan_code::left), ext(scan_code::ctrl_left),
                       ext(scan_code::alt_left)};
constexpr PcCodes right{ext(scan_code::right), ext(scan_code::right), ext(scan_code::ctrl_right),
                        ext(scan_code::alt_right)};
constexpr PcCodes end{ext(scan_code::end), ext(scan_code::end), ext(scan_code::ctrl_end),
                      ext(scan_code::alt_end)};
constexpr PcCodes down{ext(scan_code::down), ext(scan_code::down), ext(scan_code::ctrl_down),
                       ext(scan_code::alt_down)};
constexpr PcCodes page_down{ext(scan_code::page_down), ext(scan_code::page_down),
                            ext(scan_code::ctrl_page_down), ext(scan_code::alt_page_down)};
constexpr PcCodes insert{ext(scan_code::insert), ext(scan_code::insert),
                         ext(scan_code::ctrl_insert), ext(scan_code::alt_insert)};
constexpr PcCodes del{ext(scan_code::del), ext(scan_code::del), ext(scan_code::ctrl_del),
                      ext(scan_code::alt_del)};
constexpr PcCodes f1{ext(scan_code::f1), ext(scan_code::shift_f1), ext(scan_code::ctrl_f1),
                     ext(scan_code::alt_f1)};
constexpr PcCodes f4{ext(scan_code::f1 + 3), ext(scan_code::shift_f1 + 3),
                     ext(scan_code::ctrl_f1 + 3), ext(scan_code::alt_f1 + 3)};
constexpr PcCodes f5{ext(scan_code::f1 + 4), ext(scan_code::shift_f1 + 4),
                     ext(scan_code::ctrl_f1 + 4), ext(scan_code::alt_f1 + 4)};
constexpr PcCodes f10{ext(scan_code::f10), ext(scan_code::shift_f1 + 9),
                      ext(scan_code::ctrl_f1 + 9), ext(scan_code::alt_f10)};
constexpr PcCodes f11{ext(scan_code::f11), ext(scan_code::shift_f11), ext(scan_code::ctrl_f11),
                      ext(scan_code::alt_f11)};
constexpr PcCodes f12{ext(scan_code::f12), ext(scan_code::shift_f12), ext(scan_code::ctrl_f12),
                      ext(scan_code::alt_f12)};

// A terminal's modifier digit and the PC key it gives: with Alt the Alt
// form, else with Ctrl the Ctrl form, as the PC keyboard does.
std::vector<KnownSequence> with_modifiers(const std::string& before, const std::string& after,
                                          const PcCodes& key) {
  return {
      {before + "2" + after, key.shift},  // Shift
      {before + "3" + after, key.alt},    // Alt
      {before + "4" + after, key.alt},    // Shift-Alt
      {before + "5" + after, key.ctrl},   // Ctrl
      {before + "6" + after, key.ctrl},   // Shift-Ctrl
      {before + "7" + after, key.alt},    // Ctrl-Alt
      {before + "8" + after, key.alt},    // Shift-Ctrl-Alt
  };
}

std::vector<KnownSequence> known_sequences() {
  std::vector<KnownSequence> cases = {
      // Character keys.
      {"a", chr('a')},
      {"Z", chr('Z')},
      {" ", chr(' ')},
      {"~", chr('~')},
      {"\r", chr(13)},
      {"\t", chr(9)},
      {"\n", chr(10)},
      {"\x7f", chr(8)},  // Backspace as DEL
      {"\b", chr(8)},    // Backspace as Ctrl-H
      {"\x01", chr(1)},
      {"\x03", chr(3)},  // Ctrl-C is a key, not a signal
      {"\x11", chr(17)},
      {"\x13", chr(19)},
      {"\x1a", chr(26)},
      {"\x1c", chr(28)},
      {"\x1d", chr(29)},
      {"\x1e", chr(30)},
      {"\x1f", chr(31)},
      {std::string(1, '\0'), ext(scan_code::ctrl_2)},  // Ctrl-2

      // Typed UTF-8 becomes the code page byte of the same picture.
      {"\u00e9", chr(130)},
      {"\u00c7", chr(128)},
      {"\u00f1", chr(164)},
      {"\u2591", chr(176)},
      {"\u2588", chr(219)},
      {"\u03b1", chr(224)},
      {"\u03b2", chr(225)},  // beta for the sharp s
      {"\u00b2", chr(253)},
      {"\u00a0", chr(255)},
      {"\u263a", chr(1)},
      {"\u2302", chr(127)},

      // Cursor keys, normal and application cursor mode.
      {"\033[A", up.plain},
      {"\033[B", down.plain},
      {"\033[C", right.plain},
      {"\033[D", left.plain},
      {"\033[H", home.plain},
      {"\033[F", end.plain},
      {"\033OA", up.plain},
      {"\033OB", down.plain},
      {"\033OC", right.plain},
      {"\033OD", left.plain},
      {"\033OH", home.plain},
      {"\033OF", end.plain},
      {"\033[E", ext(scan_code::centre)},  // keypad centre
      {"\033OE", ext(scan_code::centre)},
      {"\033[G", ext(scan_code::centre)},

      // rxvt's Shift and Ctrl arrows.
      {"\033[a", up.shift},
      {"\033[b", down.shift},
      {"\033[c", right.shift},
      {"\033[d", left.shift},
      {"\033Oa", up.ctrl},
      {"\033Ob", down.ctrl},
      {"\033Oc", right.ctrl},
      {"\033Od", left.ctrl},

      // Editing keys: VT220, the Linux console, screen, tmux; rxvt's 7 and 8.
      {"\033[1~", home.plain},
      {"\033[2~", insert.plain},
      {"\033[3~", del.plain},
      {"\033[4~", end.plain},
      {"\033[5~", page_up.plain},
      {"\033[6~", page_down.plain},
      {"\033[7~", home.plain},
      {"\033[8~", end.plain},
      {"\033[2$", insert.shift},
      {"\033[3^", del.ctrl},
      {"\033[5^", page_up.ctrl},
      {"\033[6^", page_down.ctrl},
      {"\033[7^", home.ctrl},
      {"\033[8^", end.ctrl},
      {"\033[8@", end.ctrl},

      // Function keys.
      {"\033OP", f1.plain},
      {"\033OQ", ext(scan_code::f1 + 1)},
      {"\033OR", ext(scan_code::f1 + 2)},
      {"\033OS", f4.plain},
      {"\033[11~", f1.plain},
      {"\033[12~", ext(scan_code::f1 + 1)},
      {"\033[13~", ext(scan_code::f1 + 2)},
      {"\033[14~", f4.plain},
      {"\033[15~", f5.plain},
      {"\033[17~", ext(scan_code::f1 + 5)},
      {"\033[18~", ext(scan_code::f1 + 6)},
      {"\033[19~", ext(scan_code::f1 + 7)},
      {"\033[20~", ext(scan_code::f1 + 8)},
      {"\033[21~", f10.plain},
      {"\033[23~", f11.plain},
      {"\033[24~", f12.plain},
      {"\033[[A", f1.plain},  // Linux console
      {"\033[[B", ext(scan_code::f1 + 1)},
      {"\033[[C", ext(scan_code::f1 + 2)},
      {"\033[[D", f4.plain},
      {"\033[[E", f5.plain},
      {"\033[11^", f1.ctrl},  // rxvt
      {"\033[21^", f10.ctrl},
      {"\033[23^", f11.ctrl},
      {"\033[24^", f12.ctrl},
      {"\033[23$", f11.shift},
      {"\033[24$", f12.shift},
      {"\033[23@", f11.ctrl},
      {"\033[24@", f12.ctrl},
      {"\033[25~", ext(scan_code::shift_f1 + 2)},  // rxvt and Linux console Shift-F3 to Shift-F10
      {"\033[26~", ext(scan_code::shift_f1 + 3)},
      {"\033[28~", ext(scan_code::shift_f1 + 4)},
      {"\033[29~", ext(scan_code::shift_f1 + 5)},
      {"\033[31~", ext(scan_code::shift_f1 + 6)},
      {"\033[32~", ext(scan_code::shift_f1 + 7)},
      {"\033[33~", ext(scan_code::shift_f1 + 8)},
      {"\033[34~", f10.shift},
      {"\033[34^", f10.ctrl},

      // Shift-Tab: CSI Z, and ESC Tab on the Linux console.
      {"\033[Z", ext(scan_code::shift_tab)},
      {"\033\t", ext(scan_code::shift_tab)},

      // The keypad in application mode.
      {"\033OM", chr(13)},
      {"\033Op", chr('0')},
      {"\033Oy", chr('9')},
      {"\033Oj", chr('*')},
      {"\033Om", chr('-')},
      {"\033OX", chr('=')},

      // Alt as ESC and a key.
      {"\033a", ext(scan_code::alt_a)},
      {"\033A", ext(scan_code::alt_a)},
      {"\033q", ext(scan_code::alt_q)},
      {"\033p", ext(scan_code::alt_p)},
      {"\033l", ext(scan_code::alt_l)},
      {"\033z", ext(scan_code::alt_z)},
      {"\033m", ext(scan_code::alt_m)},
      {"\033o", ext(scan_code::alt_q + 8)},
      {"\0331", ext(scan_code::alt_1)},
      {"\0339", ext(scan_code::alt_1 + 8)},
      {"\0330", ext(scan_code::alt_1 + 9)},
      {"\033-", ext(scan_code::alt_1 + 10)},
      {"\033=", ext(scan_code::alt_equals)},
      {"\033\r", ext(scan_code::alt_enter)},        // Alt-Enter
      {"\033\x7f", ext(scan_code::alt_backspace)},  // Alt-Backspace

      // rxvt's Alt: ESC before the key's own sequence.
      {"\033\033[A", up.alt},
      {"\033\033OD", left.alt},
      {"\033\033[11~", f1.alt},
      {"\033\033OP", f1.alt},
      {"\033\033[24~", f12.alt},
      {"\033\033[1;5D", left.alt},
      {"\033\033[23^", f11.alt},

      // The 8-bit CSI, a character of its own, stands for ESC [.
      {"\u009bA", up.plain},
      {"\u009b1;5D", left.ctrl},
      {"\u009b3~", del.plain},
      {"\u009bZ", ext(scan_code::shift_tab)},
  };
  auto add = [&cases](std::vector<KnownSequence> more) {
    cases.insert(cases.end(), more.begin(), more.end());
  };
  // xterm's modifier forms, and those of older xterm and konsole after SS3.
  for (auto [letter, key] : {std::pair{"A", up},
                             {"B", down},
                             {"C", right},
                             {"D", left},
                             {"H", home},
                             {"F", end},
                             {"P", f1},
                             {"S", f4}}) {
    add(with_modifiers("\033[1;", letter, key));
    add(with_modifiers("\033O", letter, key));
  }
  for (auto [number, key] : {std::pair{"1", home},
                             {"2", insert},
                             {"3", del},
                             {"4", end},
                             {"5", page_up},
                             {"6", page_down},
                             {"11", f1},
                             {"15", f5},
                             {"21", f10},
                             {"23", f11},
                             {"24", f12}}) {
    add(with_modifiers(std::string("\033[") + number + ";", "~", key));
  }
  return cases;
}

TEST(KeyDecoder, EveryKnownSequenceFedWhole) {
  for (const auto& c : known_sequences()) {
    SCOPED_TRACE(show_bytes(c.bytes));
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(c.bytes, keys);
    EXPECT_EQ(show(keys), show({c.key}));
    EXPECT_FALSE(decoder.pending());
  }
}

TEST(KeyDecoder, EveryKnownSequenceFedByteByByte) {
  for (bool pause_between : {false, true}) {
    for (const auto& c : known_sequences()) {
      SCOPED_TRACE(show_bytes(c.bytes) + (pause_between ? "with 49 ms pauses" : ""));
      KeyDecoder decoder;
      Keys keys;
      for (std::size_t i = 0; i + 1 < c.bytes.size(); ++i) {
        decoder.feed(c.bytes.substr(i, 1), keys);
        if (pause_between) decoder.elapsed(KeyDecoder::sequence_wait - 1ms, keys);
        EXPECT_TRUE(decoder.pending());
      }
      EXPECT_EQ(show(keys), "none");
      decoder.feed(c.bytes.substr(c.bytes.size() - 1), keys);
      EXPECT_EQ(show(keys), show({c.key}));
      EXPECT_FALSE(decoder.pending());
    }
  }
}

// One stream of all the sequences, read in chunks of every size up to the
// longest sequence: what a read boundary splits must not change a key.
TEST(KeyDecoder, ChunkBoundariesDoNotChangeTheKeys) {
  std::string stream;
  Keys expected;
  for (const auto& c : known_sequences()) {
    stream += c.bytes;
    expected.push_back(c.key);
  }
  for (std::size_t chunk = 1; chunk <= 9; ++chunk) {
    SCOPED_TRACE(testing::Message() << "chunks of " << chunk);
    KeyDecoder decoder;
    Keys keys;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      decoder.feed(std::string_view(stream).substr(at, chunk), keys);
      decoder.elapsed(KeyDecoder::sequence_wait - 1ms, keys);
    }
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(show(keys), show(expected));
  }
}

TEST(KeyDecoder, LoneEscapeWaitsThenIsTheEscapeKey) {
  KeyDecoder decoder;
  Keys keys;
  decoder.feed("\033", keys);
  EXPECT_TRUE(decoder.pending());
  decoder.elapsed(0ms, keys);
  decoder.elapsed(49ms, keys);
  EXPECT_EQ(show(keys), "none");
  EXPECT_TRUE(decoder.pending());
  decoder.elapsed(50ms, keys);
  EXPECT_EQ(show(keys), show({esc_key}));
  EXPECT_FALSE(decoder.pending());
  decoder.elapsed(500ms, keys);  // nothing left to resolve twice
  EXPECT_EQ(show(keys), show({esc_key}));
}

TEST(KeyDecoder, LettersAfterAResolvedEscapeAreTyped) {
  KeyDecoder decoder;
  Keys keys;
  decoder.feed("\033", keys);
  decoder.elapsed(50ms, keys);
  decoder.feed("a[A", keys);
  EXPECT_EQ(show(keys), show({esc_key, chr('a'), chr('['), chr('A')}));
}

// Bytes that only the wait resolves: nothing comes out before it.
TEST(KeyDecoder, UnfinishedInputResolvedByTheWait) {
  struct Case {
    std::string bytes;
    Keys keys;
    Keys early = {};  // what comes out before the wait
  };
  const Case cases[] = {
      {"\033\033", {esc_key, esc_key}},                 // Esc pressed twice
      {"\033\033\033", {esc_key, esc_key}, {esc_key}},  // Esc, then Esc Esc
      {"\033O", {ext(scan_code::alt_q + 8)}},           // Alt-O
      {"\033[", {}},                                    // Alt-[ is no key
      {"\033P", {ext(scan_code::alt_p)}},               // Alt-P, not a string
      {"\033X", {ext(scan_code::alt_z + 1)}},           // Alt-X
      {"\033]", {}},                                    // Alt-] is no key
      {"\033_", {}},
      {"\u009d", {}},
      // A string whose end was lost; an ESC last in it is its ST cut short.
      {"\033]11;rgb:0000/00", {}},
      {"\033P1$r0m\033", {}},
      {"\u00901$r", {}},
      {"\033[1;5", {}},
      {"\033[[", {}},
      {"\033[15", {}},
      {"\033O5", {}},
      {"\033\033[", {}},
      {"\033\033O", {}},
      {"\033\033[1;", {}},
      {"\xc3", {}},
      {"\xe2\x96", {}},
      {"\xf0\x9f\x98", {}},
      {"\033\xc3", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show_bytes(c.bytes));
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(c.bytes, keys);
    EXPECT_TRUE(decoder.pending());
    decoder.elapsed(49ms, keys);
    EXPECT_EQ(show(keys), show(c.early));
    keys.clear();
    decoder.elapsed(50ms, keys);
    EXPECT_EQ(show(keys), show(c.keys));
    EXPECT_FALSE(decoder.pending());
  }
}

// Unknown, broken and stray input: nothing of it is typed as text, and the
// key that breaks a sequence is still a key.
TEST(KeyDecoder, UnknownAndBrokenInputIsDropped) {
  struct Case {
    std::string bytes;
    Keys keys;
  };
  const Case cases[] = {
      // Unknown sequences go whole, up to their final byte.
      {"\033[99Zx", {chr('x')}},
      {"\033[?1;2cx", {chr('x')}},       // a terminal's answer to a query
      {"\033[<0;12;7Mx", {chr('x')}},    // a mouse report
      {"\033[Ix", {chr('x')}},           // focus in
      {"\033[1;9Ax", {chr('x')}},        // Meta-Up
      {"\033[1;2;3;4;5~x", {chr('x')}},  // too many parameters
      {"\033[2 qx", {chr('x')}},         // an intermediate byte
      {"\033[9$x", {}},                  // '$' is an intermediate: x ends it
      {"\033[[Zx", {chr('x')}},
      {"\033Ozx", {chr('x')}},
      {"\033O1;2Zx", {chr('x')}},
      {"\033[200~ab\033[201~", {chr('a'), chr('b')}},  // pasted text
      // The same answers with the 8-bit CSI, a character of its own.
      {"\u009b?1;2cx", {chr('x')}},
      {"\u009b12;40Rx", {chr('x')}},
      {"\u009b1\003", {chr(3)}},
      // A byte that cannot stand in a sequence ends it and is decoded afresh.
      {"\033[1\003", {chr(3)}},
      {"\033[1;5\033[B", {down.plain}},
      {"\033[12\r", {chr(13)}},
      {"\033[5\u00e9", {chr(130)}},
      {"\033[ \x7f", {chr(8)}},
      {"\033[\003", {chr(3)}},
      {"\033O\003", {ext(scan_code::alt_q + 8), chr(3)}},
      {"\033O ", {ext(scan_code::alt_q + 8), chr(' ')}},
      {"\033\033[1\003", {chr(3)}},
      // C1 controls as bytes of their own are no controls in UTF-8, just
      // broken characters, so what follows them is typed.
      {"\x9d"
       "0;x",
       {chr('0'), chr(';'), chr('x')}},
      {"\x90x", {chr('x')}},
      // ESC with a key that has no Alt form on the PC.
      {"\033;x", {chr('x')}},
      {"\033 x", {chr('x')}},
      {"\033\003", {esc_key, chr(3)}},
      {std::string("\033\0", 2), {esc_key, ext(scan_code::ctrl_2)}},
      {"\033\u00e9x", {chr('x')}},
      {"\033\x80x", {chr('x')}},
      {"\033\033x", {esc_key, ext(scan_code::alt_z + 1)}},
      // Broken UTF-8: lone continuation bytes, overlong forms, surrogates,
      // values past U+10FFFF; a byte that breaks a character survives.
      {"\x80\xbfx", {chr('x')}},
      {"\xc0\x80x", {chr('x')}},
      {"\xc1\xbfx", {chr('x')}},
      {"\xe0\x80\x80x", {chr('x')}},
      {"\xe0\x81\x81x", {chr('x')}},      // an overlong A
      {"\xf0\x80\x81\x81x", {chr('x')}},  // an overlong A
      {"\xed\xa0\x80x", {chr('x')}},
      {"\xf0\x80\x80\x80x", {chr('x')}},
      {"\xf4\x90\x80\x80x", {chr('x')}},
      {"\xf5\x80\x80\x80x", {chr('x')}},
      {"\xfex\xff", {chr('x')}},
      {"\xc3x", {chr('x')}},
      {"\xe2\x96x", {chr('x')}},
      {"\xc3\xc3\xa9", {chr(130)}},
      {"\xe2\x96\033[A", {up.plain}},
      // Characters without a picture in the code page are keys that ring
      // the bell (Ctrl-G); a C1 control typed as a character is no key.
      {"\u20acx", {chr(7), chr('x')}},
      {"\u4e2dx", {chr(7), chr('x')}},
      {"\U0001f600x", {chr(7), chr('x')}},
      {"\ufffdx", {chr(7), chr('x')}},
      {"\u0085x", {chr('x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show_bytes(c.bytes));
    EXPECT_EQ(show(decode_then_wait(c.bytes)), show(c.keys));
    EXPECT_EQ(show(decode_byte_by_byte_then_wait(c.bytes)), show(c.keys)) << "fed byte by byte";
  }
}

// Bytes that no character can go on from are dropped at once: the decoder
// does not wait for the rest of something that cannot be valid.
TEST(KeyDecoder, ImpossibleCharacterStartsAreNotHeld) {
  for (std::string bytes : {"\xc0", "\xc1", "\xe0\x80", "\xe0\x9f", "\xed\xa0", "\xf0\x8f",
                            "\xf4\x90", "\xf5", "\xff", "\x80"}) {
    SCOPED_TRACE(show_bytes(bytes));
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(bytes, keys);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(show(keys), "none");
  }
}

// A flood of parameter bytes is swallowed as one sequence; whatever ends it
// decides what follows, as for a short one.
TEST(KeyDecoder, FloodedSequenceIsSkippedWhole) {
  struct Case {
    std::string start;
    char filler;
    std::string end;
    Keys keys;
  };
  const Case cases[] = {
      {"\033[", '1', "Ax", {chr('x')}},     {"\033[", ';', "~x", {chr('x')}},
      {"\033[1", ' ', "qx", {chr('x')}},    {"\033[", '9', "\003", {chr(3)}},
      {"\033[", '9', "\033[A", {up.plain}}, {"\033O", '5', "Px", {chr('x')}},
      {"\033\033[", '2', "~x", {chr('x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show_bytes(c.start) + "... " + show_bytes(c.end));
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(c.start, keys);
    const std::string block(4096, c.filler);
    for (int i = 0; i < 16; ++i) {
      decoder.feed(block, keys);
      ASSERT_TRUE(decoder.pending());
    }
    EXPECT_EQ(show(keys), "none");
    decoder.feed(c.end, keys);
    EXPECT_EQ(show(keys), show(c.keys));
    EXPECT_FALSE(decoder.pending());
  }
}

// Mouse reports from a terminal whose reporting was left on: each goes whole,
// whatever its bytes, and the keys around it stay.
TEST(KeyDecoder, MouseReportsAreDroppedWhole) {
  expect_each_dropped_between_keys({
      // X10: button, column and row, each plus 32; a click at the top left,
      // its release, a wheel turn, a click far right (bytes beyond 127), and
      // bytes that would be keys or sequences on their own.
      {"x10_press", "\033[M !!"},
      {"x10_release", "\033[M#!!"},
      {"x10_wheel", "\033[M`5("},
      {"x10_far_column", "\033[M \xff\x80"},
      {"x10_bytes_like_keys", "\033[M\x7f\x7f~"},
      {"x10_bytes_like_a_sequence", "\033[M[A~"},
      // SGR: ESC [ < button ; column ; row, M for a press, m for a release.
      {"sgr_press", "\033[<0;12;7M"},
      {"sgr_release", "\033[<0;12;7m"},
      {"sgr_wheel_far", "\033[<65;300;120M"},
      // rxvt: ESC [ button ; column ; row M, the button plus 32.
      {"rxvt_press", "\033[32;12;7M"},
      {"rxvt_release", "\033[35;2;3M"},
      // Any of them after the 8-bit CSI.
      {"x10_8bit_csi", "\u009bM !!"},
      {"utf8_8bit_csi", "\u009bM \xc3\xbf!"},
      {"sgr_8bit_csi", "\u009b<0;12;7M"},
      // The extended form: a value past 95 is a two-byte UTF-8 character.
      // Read as single bytes, the last ones would type a character (the
      // C3 BF of the row here is a y with diaeresis).
      {"utf8_far_column_and_row", "\033[M \xc3\xbf\xc3\xbf"},
      {"utf8_far_column", "\033[M \xc2\x80!"},
      {"utf8_far_row", "\033[M !\xdf\xbf"},
      {"utf8_every_value", "\033[M\xc2\xa0\xc4\x80\xc8\x80"},
      {"utf8_drag", "\033[M@\xc3\xbf!\033[MA\xc4\x80!"},
      // X10 bytes beyond 127 that start no two-byte character stay one value.
      {"x10_byte_like_a_lead", "\033[M \xc3!"},
      {"x10_three_byte_lead", "\033[M \xe2\x96"},
      // Several reports in a row, as a drag sends them.
      {"drag", "\033[M@!!\033[MA\"!\033[<32;3;1M\033[35;4;1M"},
  });
  // A report cut short by the wait goes too; nothing of it is typed.
  KeyDecoder decoder;
  Keys keys;
  decoder.feed("\033[M !", keys);
  EXPECT_TRUE(decoder.pending());
  decoder.elapsed(KeyDecoder::sequence_wait, keys);
  EXPECT_FALSE(decoder.pending());
  decoder.feed("x", keys);
  EXPECT_EQ(show(keys), show({chr('x')}));
}

// What a terminal answers to a query of an earlier program, arriving late:
// each string goes whole, up to its terminator, and a BEL that ends one is
// no key (it would ring the bell in the line editor).
TEST(KeyDecoder, StringAnswersAreDroppedWhole) {
  expect_each_dropped_between_keys({
      // OSC: colours and titles, ended by ESC \, BEL or the 8-bit ST.
      {"osc_colour", "\033]11;rgb:0000/0000/0000\033\\"},
      {"osc_colour_bel", "\033]11;rgb:ffff/ffff/ffff\a"},
      {"osc_colour_8bit_st", "\033]10;rgb:ffff/ffff/ffff\u009c"},
      {"osc_8bit", "\u009d11;rgb:0000/0000/0000\u009c"},
      {"osc_8bit_bel", "\u009d4;1;rgb:cdcd/0000/0000\a"},
      // A title in UTF-8: the 9C inside the quotation marks ends nothing.
      {"osc_title", "\033]l\u201cT\u00e9l\u00e9\u201d \u2591\033\\"},
      {"osc_empty", "\033]\a"},
      {"osc_empty_st", "\033]\033\\"},
      {"osc_bytes_like_keys", "\033]2;[A OP ~ 3~ \x7e\xc3\xa9\a"},
      {"osc_clipboard", "\033]52;c;" + std::string(1500, 'Q') + "=\a"},
      // DCS: status, version and capability answers.
      {"dcs_status", "\033P1$r0m\033\\"},
      {"dcs_status_refused", "\033P0$r\033\\"},
      {"dcs_version", "\033P>|term(1.2)\033\\"},
      {"dcs_capability", "\033P1+r524742=382F382F38\033\\"},
      {"dcs_bel", "\033P1$r2 q\a"},
      {"dcs_8bit", "\u00901$r0m\u009c"},
      // APC, PM and SOS.
      {"apc", "\033_Gi=31;OK\033\\"},
      {"apc_8bit", "\u009fGi=31;OK\u009c"},
      {"pm", "\033^private\033\\"},
      {"pm_8bit", "\u009eprivate\a"},
      {"sos", "\033Xstart of string\033\\"},
      {"sos_8bit", "\u0098start\u009c"},
      // Several answers in one go, and one right after a mouse report.
      {"several", "\033]10;rgb:1/1/1\a\033]11;rgb:2/2/2\033\\\033P1$r0m\033\\\u009d12;x\u009c"},
      {"after_mouse", "\033[M !!\033]11;rgb:0/0/0\a"},
  });
}

// A string that lost its end must not keep the keys typed after it: a
// control key or a sequence ends it and is decoded afresh, and a pause ends
// it so that what follows is typed.
TEST(KeyDecoder, StringWithoutItsEndGivesTheKeysBack) {
  struct Case {
    std::string bytes;
    Keys keys;
  };
  const Case cases[] = {
      {"\033]11;rgb:00\rab", {chr(13), chr('a'), chr('b')}},
      {"\033]11;\003", {chr(3)}},
      {"\033P1$\x7f", {chr(8)}},
      {"\033_G\t", {chr(9)}},
      {"\u009d0;t\r", {chr(13)}},
      {"\033]11;rgb\033[A", {up.plain}},
      {"\033^x\033[1;5D", {left.ctrl}},
      {"\033]0;t\033x", {ext(scan_code::alt_z + 1)}},
      {"\033]0;t\033\033]0;u\a", {}},  // a string after the broken one goes too
      {"\033]0;t\033\033[B", {down.plain}},
      {"\033]0;t\033\003", {chr(3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show_bytes(c.bytes));
    EXPECT_EQ(show(decode_then_wait(c.bytes)), show(c.keys));
    EXPECT_EQ(show(decode_byte_by_byte_then_wait(c.bytes)), show(c.keys)) << "fed byte by byte";
  }

  for (const std::string start : {"\033]11;rgb:00", "\033P1$r", "\033X", "\u009fG"}) {
    SCOPED_TRACE(show_bytes(start));
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(start, keys);
    decoder.elapsed(KeyDecoder::sequence_wait - 1ms, keys);
    decoder.feed("x", keys);  // still the string: the terminal has not paused
    EXPECT_TRUE(decoder.pending());
    decoder.elapsed(KeyDecoder::sequence_wait, keys);
    EXPECT_FALSE(decoder.pending());
    decoder.feed("ab", keys);
    EXPECT_EQ(show(keys), show({chr('a'), chr('b')}));
  }
}

// A string fed without a pause and without an end is dropped only up to its
// bound; the bytes after the bound are keys again.
TEST(KeyDecoder, StringEndsAtItsLengthBound) {
  struct Case {
    std::string bytes;
    Keys keys;
  };
  const std::string full(KeyDecoder::max_string, 'x');
  const Case cases[] = {
      {"\033]" + full.substr(1) + "\a" + "ab", {chr('a'), chr('b')}},
      {"\033P" + full + "ab", {chr('a'), chr('b')}},
      {"\033P" + full + "xab", {chr('x'), chr('a'), chr('b')}},
      {"\u009d" + full + "\033[A", {up.plain}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show_bytes(c.bytes.substr(0, 4)) + "... " + std::to_string(c.bytes.size()));
    EXPECT_EQ(show(decode_then_wait(c.bytes)), show(c.keys));
    EXPECT_EQ(show(decode_byte_by_byte_then_wait(c.bytes)), show(c.keys)) << "fed byte by byte";
  }
}

TEST(KeyDecoder, NothingHeldMeansNothingPending) {
  KeyDecoder decoder;
  Keys keys;
  EXPECT_FALSE(decoder.pending());
  decoder.elapsed(1000ms, keys);
  decoder.feed("", keys);
  decoder.feed("ab\033[Acd", keys);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(show(keys), show({chr('a'), chr('b'), up.plain, chr('c'), chr('d')}));
}

}  // namespace
}  // namespace ninthwise
