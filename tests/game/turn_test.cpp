// One turn: the problem, the answers, and which picks win, with the problems
// drawn by the real generator from the clock the test sets.
#include "game/turn.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/console_fixture.hpp"

namespace ninthwise {
namespace {

using testing::TestConsole;

struct TurnHarness : testing::ConsoleFixture {
  explicit TurnHarness(TimeOfDay time) { console.set_time(time); }
  TurnOutcome play(std::string_view pick) {
    console.type(pick);
    console.type("\r");
    return play_turn(game, TurnServices{screen, printer, input, random, console});
  }
  RandomGenerator random;
  GameState game;
};

TEST(Turn, TheWorkedTurnOfARun) {
  TurnHarness turn({12, 34, 56, 50});
  EXPECT_EQ(turn.play("2"), TurnOutcome::won);
  EXPECT_EQ(turn.console.screen_text(), " 99 + 63 =?\n1= 162  2= 62\n? 2\nYeah!\n");
  EXPECT_EQ(turn.console.cell(2, 14), ' ');  // the answer line ends with the form's space
  EXPECT_EQ(turn.game.score, 1);
  EXPECT_EQ(turn.game.sum, 162);
  EXPECT_EQ(turn.game.target, 62);
}

// First turns of a run at these times; the problem, the order of the
// answers and the winning picks follow from the generator alone.
TEST(Turn, WinningPicksFollowTheLastDigitOfTheSum) {
  struct Case {
    TimeOfDay time;
    const char* problem;
    const char* answers;
    const char* pick;
    TurnOutcome outcome;
  };
  using enum TurnOutcome;
  const Case cases[] = {
      // The sum ends in 9: the true sum wins, wherever it stands.
      {{0, 0, 0, 75}, " 64 + 85 =?", "1= 42  2= 149", "2", won},
      {{0, 0, 0, 75}, " 64 + 85 =?", "1= 42  2= 149", "1", lost},
      {{0, 0, 35, 50}, " 52 + 27 =?", "1= 79  2= 60", "1", won},
      {{0, 0, 35, 50}, " 52 + 27 =?", "1= 79  2= 60", "2", lost},
      // Any other last digit: the decoy wins.
      {{0, 0, 0, 0}, " 76 + 35 =?", "1= 70  2= 111", "1", won},
      {{0, 0, 0, 0}, " 76 + 35 =?", "1= 70  2= 111", "2", lost},
      {{0, 0, 0, 50}, " 51 + 60 =?", "1= 111  2= 91", "2", won},
      {{0, 0, 0, 50}, " 51 + 60 =?", "1= 111  2= 91", "1", lost},
      // The decoy equals the sum: both positions win, 9 or not.
      {{0, 13, 42, 50}, " 28 + 61 =?", "1= 89  2= 89", "1", won},
      {{0, 13, 42, 50}, " 28 + 61 =?", "1= 89  2= 89", "2", won},
      {{0, 8, 56, 75}, " 18 + 8 =?", "1= 26  2= 26", "1", won},
      {{0, 8, 56, 75}, " 18 + 8 =?", "1= 26  2= 26", "2", won},
      // Anything but exactly 1 or 2 is invalid, an empty line included.
      {{12, 34, 56, 50}, " 99 + 63 =?", "1= 162  2= 62", "0", invalid_choice},
      {{12, 34, 56, 50}, " 99 + 63 =?", "1= 162  2= 62", "3", invalid_choice},
      {{12, 34, 56, 50}, " 99 + 63 =?", "1= 162  2= 62", "-1", invalid_choice},
      {{12, 34, 56, 50}, " 99 + 63 =?", "1= 162  2= 62", "1.5", invalid_choice},
      {{12, 34, 56, 50}, " 99 + 63 =?", "1= 162  2= 62", "", invalid_choice},
      {{12, 34, 56, 50}, " 99 + 63 =?", "1= 162  2= 62", "2.0", won},
  };
  for (const Case& c : cases) {
    TurnHarness turn(c.time);
    const TurnOutcome outcome = turn.play(c.pick);
    EXPECT_EQ(outcome, c.outcome) << c.problem << " pick " << c.pick;
    EXPECT_EQ(turn.console.row_text(1), c.problem);
    EXPECT_EQ(turn.console.row_text(2), c.answers);
    EXPECT_EQ(turn.game.score, outcome == won ? 1 : 0);
  }
}

TEST(Turn, InvalidPickScoldsWithoutBellAndTheNextTurnIsNew) {
  TurnHarness turn({12, 34, 56, 50});
  EXPECT_EQ(turn.play("3"), TurnOutcome::invalid_choice);
  EXPECT_EQ(turn.console.row_text(4), "Have you mother told you to follow the rule?");
  EXPECT_EQ(turn.console.bells(), 0);
  // Same clock, but the low byte the last draw left makes a new problem.
  EXPECT_EQ(turn.play("2"), TurnOutcome::won);
  EXPECT_EQ(turn.console.row_text(5), " 90 + 44 =?");
  EXPECT_EQ(turn.console.row_text(6), "1= 134  2= 22");
}

TEST(Turn, LostTurnShowsTheScoreAndRings) {
  TurnHarness turn({12, 34, 56, 50});
  turn.game.score = 7;
  EXPECT_EQ(turn.play("1"), TurnOutcome::lost);
  EXPECT_EQ(turn.console.screen_text(),
            " 99 + 63 =?\n1= 162  2= 62\n? 1\nYou Lose!\nYour score is 7\n");
  EXPECT_EQ(turn.console.row_text(6), "");
  EXPECT_EQ(turn.screen.cursor_row(), 7);
  EXPECT_EQ(turn.console.bells(), 1);
  EXPECT_EQ(turn.game.score, 7);
}

}  // namespace
}  // namespace ninthwise
