// The terminal's character set at a pseudo-terminal, both ways: the keys
// typed in the locale's set reach the game as their cell bytes, a character
// the code page lacks as a key that rings the bell, and the cells' glyphs
// reach the terminal in the locale's set.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "posix/posix_terminal.hpp"
#include "support/locale_scope.hpp"
#include "support/pseudo_terminal.hpp"

namespace ninthwise {
namespace {

using testing::LocaleScope;
using testing::PrivateLatin1;
using testing::Pty;
using testing::Watchdog;

constexpr BiosKey bell_key{7, 0};

struct Typed {
  const char* name;
  std::string bytes;
  std::vector<BiosKey> keys;
};

struct Shown {
  std::vector<std::uint8_t> cells;
  std::string bytes;  // what the terminal gets for them, side by side
};

class LocaleAtTheTerminal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { latin1_ = std::make_unique<PrivateLatin1>(); }
  static void TearDownTestSuite() { latin1_.reset(); }
  static const PrivateLatin1& latin1() { return *latin1_; }

  // Each text typed on its own gives its keys, then the cells are drawn
  // from row 2, column 2 on, with a mark after them.
  static void expect_both_ways(const std::vector<Typed>& typed, const Shown& shown) {
    Pty pty;
    REQUIRE_PTY(pty);
    PosixTerminal terminal(pty.streams());
    Watchdog watchdog;
    for (const Typed& t : typed) {
      SCOPED_TRACE(t.name);
      pty.type(t.bytes);
      for (const BiosKey& key : t.keys) EXPECT_EQ(terminal.take_key(), key);
      EXPECT_FALSE(terminal.peek_key().has_value()) << "a key too many";
    }
    int column = 2;
    for (const std::uint8_t cell : shown.cells) terminal.write_cell(2, column++, cell);
    terminal.write_cell(2, column, '|');
    terminal.flush_output();
    const std::string sent = pty.read_until(shown.bytes + "|");
    EXPECT_NE(sent.find(shown.bytes + "|"), std::string::npos) << ::testing::PrintToString(sent);
  }

 private:
  static inline std::unique_ptr<PrivateLatin1> latin1_;
};

// The cells of Zoë Ünal, a shade and the Greek pi.
const std::vector<std::uint8_t> name_and_signs = {'Z', 'o', 0x89, ' ',  0x9a,
                                                  'n', 'a', 'l',  0xb1, 0xe3};

TEST_F(LocaleAtTheTerminal, Utf8) {
  if (!testing::c_utf8_here()) GTEST_SKIP() << testing::no_c_utf8;
  const LocaleScope scope(nullptr, nullptr, "C.UTF-8");
  expect_both_ways(
      {
          {"e acute", "\xc3\xa9", {{0x82, 0}}},
          {"U diaeresis", "\xc3\x9c", {{0x9a, 0}}},
          {"sharp s", "\xc3\x9f", {{0xe1, 0}}},
          {"the euro sign, which the code page lacks", "\xe2\x82\xac", {bell_key}},
          {"a C1 control", "\xc2\x85x", {{'x', 0}}},
          {"Up still a sequence", "\x1b[A", {{0, scan_code::up}}},
      },
      {name_and_signs, "Zo\xc3\xab \xc3\x9cnal\xe2\x96\x92\xcf\x80"});
}

TEST_F(LocaleAtTheTerminal, Latin1) {
  if (!latin1().ready()) GTEST_SKIP() << PrivateLatin1::why_not;
  const LocaleScope scope(nullptr, nullptr, PrivateLatin1::name, latin1().locpath());
  expect_both_ways(
      {
          {"e acute", "\xe9", {{0x82, 0}}},
          {"U diaeresis", "\xdc", {{0x9a, 0}}},
          {"sharp s", "\xdf", {{0xe1, 0}}},
          // Latin-1's own letters the code page lacks: Y acute, the
          // currency sign.
          {"Y acute", "\xdd", {bell_key}},
          {"currency sign", "\xa4", {bell_key}},
          // Its bytes of UTF-8 are two Latin-1 letters: A tilde (which the
          // code page lacks), then the copyright sign (which it lacks too).
          {"UTF-8 bytes", "\xc3\xa9", {bell_key, bell_key}},
          {"a C1 control as a byte", "\x85x", {{'x', 0}}},
          {"Up still a sequence", "\x1b[A", {{0, scan_code::up}}},
          {"the 8-bit CSI",
           "\x9b"
           "B",
           {{0, scan_code::down}}},
      },
      {name_and_signs, "Zo\xeb \xdcnal??"});
}

TEST_F(LocaleAtTheTerminal, TheCLocaleIsAscii) {
  const LocaleScope scope("C", nullptr, nullptr);
  expect_both_ways(
      {
          {"a letter", "q", {{'q', 0}}},
          {"a byte beyond ASCII", "\xe9", {bell_key}},
      },
      {name_and_signs, "Zo? ?nal??"});
}

}  // namespace
}  // namespace ninthwise
