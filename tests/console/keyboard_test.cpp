// The keyboard source: poll results, dropped keys, the slot, redirected input.
#include "console/keyboard.hpp"

#include <gtest/gtest.h>

#include "errors/run_time_error.hpp"
#include "support/console_fixture.hpp"

namespace ninthwise {
namespace {

using testing::TestConsole;

// The loop polls each key twice: the first poll must give the key's text, the second an empty one.
TEST(PollKey, GivesOneOrTwoCharacterTexts) {
  struct Case {
    BiosKey key;
    Text text;
  };
  // A key with a character of its own gives that one byte and its scan code is dropped: {13, 28}
  // becomes "\r". Character 0 gives two bytes, a zero and the scan code, and 224 with a known scan
  // code gives the same pair as 0. The pairs are braced lists because a zero byte would end a C
  // string. Alt-F12 is code 140, beyond a signed char, so it needs the cast.
  const Case cases[] = {
      {{13, 28}, "\r"},
      {{27, 1}, "\x1b"},
      {{8, 14}, "\b"},
      {{3, 46}, "\x03"},
      {{'a', 30}, "a"},
      {{0, scan_code::up}, Text{'\0', scan_code::up}},                               // Up
      {{0, scan_code::f1}, Text{'\0', scan_code::f1}},                               // F1
      {{0, scan_code::alt_a}, Text{'\0', scan_code::alt_a}},                         // Alt-A
      {{0, scan_code::alt_f12}, Text{'\0', static_cast<char>(scan_code::alt_f12)}},  // Alt-F12
      {{224, scan_code::up}, Text{'\0', scan_code::up}},  // the enhanced keyboard's own Up
  };
  for (const Case& c : cases) {
    testing::ConsoleFixture run;
    run.console.press(c.key);
    EXPECT_EQ(run.keys.poll_key(), c.text);
    // The key was taken by the first poll, and an empty queue gives an empty text instead of
    // waiting.
    EXPECT_EQ(run.keys.poll_key(), "");
  }
}

TEST(PollKey, DropsKeysNobodyReadsAndCtrlBreak) {
  testing::ConsoleFixture run;
  run.console.press({0, scan_code::alt_esc});  // Alt-Esc
  run.console.press({0, scan_code::centre});   // keypad centre
  run.console.press({253, 0});                 // a character no reader gets
  run.console.press({240, 0});                 // an enhanced mark without a known key
  run.console.press(ctrl_break_key);
  EXPECT_EQ(run.keys.poll_key(), "");
  // An empty text alone could also mean that the poll stopped at the first dropped key; the empty
  // queue shows that one poll went through all five.
  EXPECT_EQ(run.console.keys_left(), 0u);
}

TEST(PollKey, TakesOneKeyAndLeavesTheRestQueued) {
  testing::ConsoleFixture run;
  run.console.type("xy");
  // Asking whether a key waits takes nothing: the poll after it still gets x.
  EXPECT_TRUE(run.keys.key_waiting());
  EXPECT_EQ(run.keys.poll_key(), "x");
  EXPECT_EQ(run.keys.read_key(), (KeyEvent{KeyEvent::Kind::character, 'y'}));
}

TEST(ReadKey, ReportsCtrlBreakAndSkipsUnknownKeys) {
  testing::ConsoleFixture run;
  run.console.press({0, scan_code::alt_esc});
  run.console.press(ctrl_break_key);
  run.console.press({0, scan_code::left});
  // Alt-Esc is passed over here too, but Ctrl-Break, which poll_key() drops, comes back as an
  // event of its own.
  EXPECT_EQ(run.keys.read_key(), (KeyEvent{KeyEvent::Kind::ctrl_break, 0}));
  EXPECT_EQ(run.keys.read_key(), (KeyEvent{KeyEvent::Kind::extended, 75}));
}

TEST(RedirectedInput, BytesAreKeysAndItsEndEndsAPoll) {
  testing::ConsoleFixture run(TestConsole::Setup{.input_is_console = false});
  // The length is given because the literal holds a zero byte, at which a plain conversion would
  // stop after two bytes.
  run.console.feed_input(std::string("a\n\0\r", 4));
  // Bytes are queued, yet redirected input never counts as a waiting key here.
  EXPECT_FALSE(run.keys.key_waiting());
  EXPECT_EQ(run.keys.read_key(), (KeyEvent{KeyEvent::Kind::character, 'a'}));
  EXPECT_EQ(run.keys.read_key(), (KeyEvent{KeyEvent::Kind::character, 13}));
  // Four bytes gave two key events, and the end of the input is an empty optional. For poll_key()
  // below, a line feed is an ordinary key and the end is a NormalEnd exception.
  EXPECT_EQ(run.keys.read_key(), std::nullopt);
  run.console.feed_input("\n");
  EXPECT_EQ(run.keys.poll_key(), "\n");
  EXPECT_THROW(run.keys.poll_key(), NormalEnd);
}

}  // namespace
}  // namespace ninthwise
