// The game at a pseudo-terminal that says it is dumb (TERM=dumb): every byte
// it sends is text, BS, CR, LF or BEL; what the terminal shows does not
// depend on how it wraps at a row's last column, replayed by a terminal that
// keeps a wrap pending there and by one that wraps at once; and the dumb
// terminal is the player's console, with the break and the closing prompt.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/dumb_replay.hpp"
#include "support/game_at_terminal.hpp"
#include "support/pseudo_terminal.hpp"

namespace ninthwise {
namespace {

using testing::DumbReplay;
using testing::GameAtTheTerminal;
using testing::Pty;
using testing::StartRecord;
using testing::TerminalModel;

constexpr std::string_view home = "\x1b[H";
constexpr std::string_view end_key = "\x1b[F";
constexpr std::string_view right = "\x1b[C";
constexpr std::string_view del = "\x1b[3~";
constexpr std::string_view backspace = "\x7f";
constexpr std::string_view ins = "\x1b[2~";
constexpr std::string_view escape = "\x1b";
// Taller than any game here: a stream scrolls nothing the test looks for
// off its top.
constexpr int replay_rows = 300;

// The game's bytes as the two kinds of terminal show them.
struct Replays {
  Replays(int terminal_columns, const std::string& bytes)
      : columns(terminal_columns),
        pending(replay_rows, terminal_columns, DumbReplay::Wrap::pending),
        at_once(replay_rows, terminal_columns, DumbReplay::Wrap::at_once) {
    pending.feed(bytes);
    at_once.feed(bytes);
  }
  void expect_alike() const {
    EXPECT_EQ(pending.screen_text(), at_once.screen_text());
    EXPECT_EQ(pending.faults(), std::vector<std::string>{});
    EXPECT_EQ(at_once.faults(), std::vector<std::string>{});
  }
  // The first row at or after `from` that starts with the text, which may
  // run on into the rows after it; 0 for none.
  int row_starting(std::string_view text, int from = 1) const {
    for (int row = from; row <= replay_rows; ++row) {
      if (from_row(row, text.size()) == text) return row;
    }
    return 0;
  }
  // The rows from `row` on, each as wide as the terminal, run together.
  std::string from_row(int row, std::size_t length) const {
    std::string text;
    for (; text.size() < length && row <= replay_rows; ++row) {
      std::string cells = pending.row_text(row);
      cells.resize(static_cast<std::size_t>(columns), ' ');
      text += cells;
    }
    return text.substr(0, length);
  }
  // How many rows a text from a row's start takes.
  int rows_of(std::string_view text) const {
    return static_cast<int>((text.size() + static_cast<std::size_t>(columns) - 1) /
                            static_cast<std::size_t>(columns));
  }
  int columns;
  DumbReplay pending;
  DumbReplay at_once;
};

// Waits until the game has sent this text; false after 10 s.
bool has_sent(GameAtTheTerminal& game, std::string_view text) {
  return game.wait_for([&game, text](const TerminalModel&) {
    return game.all_sent().find(text) != std::string::npos;
  });
}

// The game up to its name prompt, the editor waiting there.
bool at_name_prompt(GameAtTheTerminal& game) {
  if (!game.started() || !has_sent(game, "Press any key to start...")) return false;
  game.settle();
  game.type("k");
  if (!has_sent(game, "What's your name please?")) return false;
  game.settle();
  return true;
}

// Everything the game sends up to its end, by a key at the closing prompt
// once it shows: the game ends then, with status 0.
std::string sent_through_the_closing_prompt(GameAtTheTerminal& game) {
  EXPECT_TRUE(has_sent(game, "Hit any key to return to system")) << game.all_sent();
  game.settle();
  EXPECT_EQ(game.end_by_pressing("k").status, 0);
  game.settle();
  return game.all_sent();
}

struct EditCase {
  const char* name;
  int columns;
  std::vector<std::string> keys;  // typed in turn, each once the game is quiet
  std::string line;               // the line they make
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

// A text of this length, different at every place.
std::string letters(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// The text typed, then edited in the middle: Home, three times Right, Del,
// Backspace, Ins and two letters, End.
EditCase edited(const char* name, int columns, int length) {
  const std::string typed = letters(length);
  std::string line = typed;
  line.erase(3, 1);
  line.erase(2, 1);
  line.insert(2, "XY");
  return {name,
          columns,
          {typed, std::string(home), std::string(right), std::string(right), std::string(right),
           std::string(del), std::string(backspace), std::string(ins), "XY", std::string(end_key)},
          line};
}

class DumbTerminalLine : public ::testing::TestWithParam<EditCase> {};

// Whatever its length, the typed line ends up on the terminal as typed, the
// greeting after it, and the screen is the same whichever way the terminal
// wraps.
TEST_P(DumbTerminalLine, StandsAsTypedWhicheverWayTheTerminalWraps) {
  const EditCase& c = GetParam();
  Pty pty(25, static_cast<unsigned short>(c.columns));
  REQUIRE_PTY(pty);
  GameAtTheTerminal game(pty, "dumb");
  ASSERT_TRUE(at_name_prompt(game)) << game.all_sent();
  for (const std::string& keys : c.keys) {
    game.type(keys);
    // A lone Esc is a key only once nothing follows it for a while; it
    // erases the line, which shows.
    if (keys == escape) {
      ASSERT_TRUE(
          game.wait_for([&game](const TerminalModel&) { return !game.since_typed().empty(); }));
    }
    game.settle();
  }
  game.type("\r");
  ASSERT_TRUE(has_sent(game, ",the rule is very easy.")) << game.all_sent();
  game.settle();
  const Replays replays(c.columns, game.all_sent());
  replays.expect_alike();
  constexpr std::string_view question = "What's your name please?";
  const int asked = replays.row_starting(question);
  ASSERT_GT(asked, 0) << replays.pending.screen_text();
  const int prompt = asked + replays.rows_of(question);
  const std::string typed = "? " + c.line;
  EXPECT_EQ(replays.from_row(prompt, typed.size()), typed) << replays.pending.screen_text();
  // The greeting on the next row; after a line that filled its last row the
  // editor's cursor stood on the row after it, and the greeting follows
  // that one, as on the console.
  const int after = prompt + replays.rows_of(typed) + (typed.size() % c.columns == 0 ? 1 : 0);
  EXPECT_EQ(replays.pending.row_text(after).substr(0, 3), "OK,") << replays.pending.screen_text();
}

std::vector<EditCase> edit_cases() {
  std::vector<EditCase> cases{
      {"bo_home_right_x", 80, {"Bo", std::string(home), std::string(right), "x"}, "Bx"}};
  for (const int columns : {20, 40, 80}) {
    cases.push_back(edited("shorter", columns, columns / 2));
    // "? " and the line fill the row exactly.
    cases.push_back(edited("exactly_the_row", columns, columns - 2));
    cases.push_back(edited("one_longer", columns, columns - 1));
    cases.push_back(edited("several_rows", columns, 2 * columns + 5));
    cases.push_back({"erased_and_typed_again",
                     columns,
                     {letters(columns + 3), std::string(escape), "Ann"},
                     "Ann"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, DumbTerminalLine, ::testing::ValuesIn(edit_cases()),
                         [](const auto& info) {
                           return std::string(info.param.name) + "_" +
                                  std::to_string(info.param.columns);
                         });

// On a terminal of three rows the name prompt stands on the text window's
// last row: a long name wraps and scrolls the window as it is typed, and
// what was typed is kept.
TEST(DumbTerminal, ALineThatScrollsTheWindowKeepsWhatWasTyped) {
  constexpr int columns = 40;
  Pty pty(3, columns);
  REQUIRE_PTY(pty);
  GameAtTheTerminal game(pty, "dumb");
  ASSERT_TRUE(at_name_prompt(game)) << game.all_sent();
  const std::string name = letters(100);
  for (std::size_t i = 0; i < name.size(); i += 10) {
    game.type(name.substr(i, 10));
    game.settle();
  }
  game.type("\r");
  ASSERT_TRUE(has_sent(game, ",the rule is very easy.")) << game.all_sent();
  game.settle();
  const Replays replays(columns, game.all_sent());
  replays.expect_alike();
  const int prompt = replays.row_starting("? " + name);
  EXPECT_GT(prompt, replays.row_starting("What's your name please?"))
      << replays.pending.screen_text();
}

// Ctrl-C after Bo: the break follows the typed text, the closing prompt
// stands on the next line, and after a key the game ends, the terminal's
// cursor at the start of the line after it.
TEST(DumbTerminal, TheBreakAndTheClosingPromptAsAtTheConsole) {
  Pty pty;
  REQUIRE_PTY(pty);
  GameAtTheTerminal game(pty, "dumb");
  ASSERT_TRUE(at_name_prompt(game)) << game.all_sent();
  game.type("Bo");
  game.settle();
  game.type("\x03");
  const Replays replays(80, sent_through_the_closing_prompt(game));
  replays.expect_alike();
  const int broken = replays.row_starting("? Bo*Break*");
  ASSERT_GT(broken, 0) << replays.pending.screen_text();
  EXPECT_EQ(replays.pending.row_text(broken), "? Bo*Break*");
  EXPECT_EQ(replays.pending.row_text(broken + 1), "Hit any key to return to system");
  EXPECT_EQ(replays.pending.row(), broken + 2);
  EXPECT_EQ(replays.pending.column(), 1);
}

// A fatal error: the report on the console, then the closing prompt.
TEST(DumbTerminal, AFatalErrorWaitsAtTheClosingPrompt) {
  Pty pty;
  REQUIRE_PTY(pty);
  GameAtTheTerminal game(pty, "dumb", StartRecord::missing);
  ASSERT_TRUE(game.started());
  const Replays replays(80, sent_through_the_closing_prompt(game));
  replays.expect_alike();
  const int report = replays.row_starting("File not found in module NIVO     at address ");
  ASSERT_GT(report, 0) << replays.pending.screen_text();
  EXPECT_EQ(replays.pending.row_text(report + 1), "");
  EXPECT_EQ(replays.pending.row_text(report + 2), "Hit any key to return to system");
  EXPECT_EQ(replays.pending.row(), report + 3);
}

}  // namespace
}  // namespace ninthwise
