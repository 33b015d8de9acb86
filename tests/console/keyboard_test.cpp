// The keyboard source: poll results, dropped keys, the slot, redirected input.
#include "console/keyboard.hpp"

#include <gtest/gtest.h>

#include "errors/run_time_error.hpp"
#include "support/test_console.hpp"

namespace ninthwise {
namespace {

using testing::TestConsole;

TEST(PollKey, GivesOneOrTwoCharacterTexts) {
  struct Case {
    BiosKey key;
    Text text;
  };
  const Case cases[] = {
      {{13, 28}, "\r"},
      {{27, 1}, "\x1b"},
      {{8, 14}, "\b"},
      {{3, 46}, "\x03"},
      {{'a', 30}, "a"},
      {{0, 72}, Text{'\0', 72}},                       // Up
      {{0, 59}, Text{'\0', 59}},                       // F1
      {{0, 30}, Text{'\0', 30}},                       // Alt-A
      {{0, 140}, Text{'\0', static_cast<char>(140)}},  // Alt-F12
      {{224, 72}, Text{'\0', 72}},                     // the enhanced keyboard's own Up
  };
  for (const Case& c : cases) {
    TestConsole console;
    KeySource keys(console, false);
    console.press(c.key);
    EXPECT_EQ(keys.poll_key(), c.text);
    EXPECT_EQ(keys.poll_key(), "");
  }
}

TEST(PollKey, DropsKeysNobodyReadsAndCtrlBreak) {
  TestConsole console;
  KeySource keys(console, false);
  console.press({0, 1});    // Alt-Esc
  console.press({0, 76});   // keypad centre
  console.press({253, 0});  // a character no reader gets
  console.press({240, 0});  // an enhanced mark without a known key
  console.press(ctrl_break_key);
  EXPECT_EQ(keys.poll_key(), "");
  EXPECT_EQ(console.keys_left(), 0u);
}

TEST(PollKey, TakesOneKeyAndLeavesTheRestQueued) {
  TestConsole console;
  KeySource keys(console, false);
  console.type("xy");
  EXPECT_TRUE(keys.key_waiting());
  EXPECT_EQ(keys.poll_key(), "x");
  EXPECT_EQ(keys.read_key(), (KeyEvent{KeyEvent::Kind::character, 'y'}));
}

TEST(ReadKey, ReportsCtrlBreakAndSkipsUnknownKeys) {
  TestConsole console;
  KeySource keys(console, false);
  console.press({0, 1});
  console.press(ctrl_break_key);
  console.press({0, 75});
  EXPECT_EQ(keys.read_key(), (KeyEvent{KeyEvent::Kind::ctrl_break, 0}));
  EXPECT_EQ(keys.read_key(), (KeyEvent{KeyEvent::Kind::extended, 75}));
}

TEST(RedirectedInput, BytesAreKeysAndItsEndEndsAPoll) {
  TestConsole console(TestConsole::Setup{.input_is_console = false});
  KeySource keys(console, true);
  console.feed_input(std::string("a\n\0\r", 4));
  EXPECT_FALSE(keys.key_waiting());
  EXPECT_EQ(keys.read_key(), (KeyEvent{KeyEvent::Kind::character, 'a'}));
  EXPECT_EQ(keys.read_key(), (KeyEvent{KeyEvent::Kind::character, 13}));
  EXPECT_EQ(keys.read_key(), std::nullopt);
  console.feed_input("\n");
  EXPECT_EQ(keys.poll_key(), "\n");
  EXPECT_THROW(keys.poll_key(), NormalEnd);
}

}  // namespace
}  // namespace ninthwise
