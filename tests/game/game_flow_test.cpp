// Whole games in-process, from the title to the end, on the test double.
#include "game/game_flow.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_directory.hpp"
#include "support/test_console.hpp"
#include "support/transcript.hpp"

namespace ninthwise {
namespace {

using testing::TestConsole;
namespace fs = std::filesystem;

// Each game plays in a scratch directory of its own, holding the record
// file given.
class GameFlowTest : public testing::InScratchDirectory {
 protected:
  // The name is relative, so this works only while the scratch directory is the current one.
  // Callers spell out the CR LF line ends and the blanks around the number, as the game itself
  // stores them.
  void write_record(std::string_view bytes) { testing::write_file("data.nxr", bytes); }
  std::string record() { return testing::read_file("data.nxr"); }
};

// The three answers cover the three outcomes of a turn: a win that scores, an answer outside the
// rule that neither scores nor ends the game, and a loss. The score is therefore 1 after three
// questions.
TEST_F(GameFlowTest, AWholeGameFromTheTitleToTheEnd) {
  write_record("Bob\r\n 5 \r\n");
  // The game ends on row 35, so a screen of 25 rows would have scrolled the title away before the
  // comparison.
  TestConsole console(TestConsole::Setup{.height = 60});
  // The questions follow from the clock: the games below set the same time and get the same sums
  // in the same order. It has to be set before the run starts.
  console.set_time({12, 34, 56, 50});
  console.press({0, scan_code::f1});  // F1 ends the wait at the title like any key
  console.type("Ann\r");
  // This key ends the second wait, after the name and before the first question. All input is
  // queued up front because run_program returns only when the game is over.
  console.type(" ");
  console.type("2\r3\r1\r");
  console.type("n\r");
  const ProgramExit exit = run_program(console);
  EXPECT_EQ(console.screen_text(),
            testing::screen_of(testing::opening_transcript("Bob", 5, "Ann")) +
                " 99 + 63 =?\n"
                "1= 162  2= 62\n"
                "? 2\n"
                "Yeah!\n"
                " 90 + 44 =?\n"
                "1= 134  2= 22\n"
                "? 3\n"
                "Have you mother told you to follow the rule?\n"
                " 85 + 95 =?\n"
                "1= 180  2= 34\n"
                "? 1\n"
                "You Lose!\n"
                "Your score is 1\n"
                "\n"
                "Retry?(Y to retry, other keys to exit.)\n"
                "? n\n");
  EXPECT_EQ(console.cursor_row(), 35);  // the row after the last line
  EXPECT_EQ(console.cursor_column(), 1);
  // This game has one refused answer and one loss. The redirected game below, with a loss alone,
  // shows a single bell right after "You Lose!".
  EXPECT_EQ(console.bells(), 2);
  EXPECT_EQ(exit.status, 0);
  EXPECT_TRUE(console.restored());
  EXPECT_FALSE(console.waited_after_flush());
  EXPECT_EQ(record(), "Bob\r\n 5 \r\n");  // 1 does not beat 5
}

// The first game uses up two questions, 99 + 63 and 90 + 44. The retry goes on with 85 + 95, the
// third of the same sequence, so a new game resets the score but not the questions.
TEST_F(GameFlowTest, RetryStartsANewGameAtZeroRightUnderTheAnswer) {
  write_record("Bob\r\n 5 \r\n");
  TestConsole console(TestConsole::Setup{.height = 60});
  console.set_time({12, 34, 56, 50});
  console.type("x\r ");    // key, empty name, key
  console.type("2\r1\r");  // a win, then a loss: score 1
  console.type("y\r");     // retry
  console.type("1\r");     // lost at once: score 0
  console.type("Yes\r");   // only Y and y retry
  const ProgramExit exit = run_program(console);
  const std::string screen = console.screen_text();
  EXPECT_NE(screen.find("OK, Noname,the rule is very easy.\n"), std::string::npos);
  // The answer and the next question are searched for as one piece, which proves that neither a
  // cleared screen nor a second opening comes between them.
  EXPECT_NE(screen.find("Retry?(Y to retry, other keys to exit.)\n? y\n 85 + 95 =?\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Your score is 1\n"), std::string::npos);
  // A word that merely begins with Y is one of the other keys and ends the program.
  EXPECT_NE(screen.find("Your score is 0\n\nRetry?(Y to retry, other keys to exit.)\n? Yes\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(exit.status, 0);
}

// No record is written first, and keys are already waiting when the report appears. They must not
// dismiss it unread, which is why the wait has to come after a flush.
TEST_F(GameFlowTest, AMissingRecordFileEndsWithTheReportOnTheClearedScreen) {
  TestConsole console;
  console.type("xyz");
  const ProgramExit exit = run_program(console);
  const std::string screen = console.screen_text();
  // The 40 characters take in the empty first row and stop inside the word "address", so the
  // address itself is left unchecked.
  EXPECT_EQ(screen.substr(0, 40), "\nFile not found in module NIVO     at ad");
  EXPECT_EQ(console.row_text(4), "Hit any key to return to system");
  EXPECT_TRUE(console.waited_after_flush());
  EXPECT_EQ(exit.status, 0);
  EXPECT_FALSE(fs::exists("data.nxr"));
}

// The raw output keeps what the screen comparison above does not show: the blank after a number at
// the end of a line, the CR LF line ends and the bell as \a.
TEST_F(GameFlowTest, ARedirectedGameIsAPlainTranscript) {
  write_record("Noname\r\n 0 \r\n");
  TestConsole console(TestConsole::Setup{.input_is_console = false, .output_is_console = false});
  console.set_time({12, 34, 56, 50});
  // Carriage returns end the lines; a line feed would be the next key.
  console.feed_input(
      "k"
      "Ann\r"
      "k"
      "2\r"
      "1\r"
      "n\r");
  const ProgramExit exit = run_program(console);
  const std::string opening = testing::opening_transcript("Noname", 0, "Ann");
  EXPECT_EQ(console.output(), opening +
                                  " 99 + 63 =?\r\n"
                                  "1= 162  2= 62 \r\n"
                                  "? 2\r\n"
                                  "Yeah!\r\n"
                                  " 90 + 44 =?\r\n"
                                  "1= 134  2= 22 \r\n"
                                  "? 1\r\n"
                                  "You Lose!\r\n"
                                  "\a"
                                  "Your score is 1 \r\n"
                                  "\r\n"
                                  "Retry?(Y to retry, other keys to exit.)\r\n"
                                  "? n\r\n");
  EXPECT_EQ(exit.status, 0);
  // The score of 1 beats the stored 0, so the new holder replaces the old one.
  EXPECT_EQ(record(), "Ann\r\n 1 \r\n");
  // The tests in the shell compare with this copy of the same opening.
  EXPECT_EQ(testing::opening_transcript_file(), opening);
}

// The k answers the title, and then the input stops after two letters of the name with no carriage
// return. The letters are not echoed, so the report follows the bare prompt.
TEST_F(GameFlowTest, RedirectedInputEndingInsideALineIsAFatalError) {
  write_record("Noname\r\n 0 \r\n");
  TestConsole console(TestConsole::Setup{.input_is_console = false, .output_is_console = false});
  console.feed_input("kAn");
  run_program(console);
  const std::string& out = console.output();
  EXPECT_NE(out.find("? \r\nInput past end of file in module NIVO     at address "),
            std::string::npos)
      << out;
}

// No input is fed at all, so the very first wait meets the end. Unlike an end inside a line, this
// gives no error report.
TEST_F(GameFlowTest, RedirectedInputEndingAtAKeyWaitIsTheNormalEnd) {
  write_record("Noname\r\n 0 \r\n");
  TestConsole console(TestConsole::Setup{.input_is_console = false, .output_is_console = false});
  const ProgramExit exit = run_program(console);
  // The prompt is 25 characters and its line end 2, so these 27 are the last bytes written and
  // nothing may follow them.
  EXPECT_EQ(console.output().substr(console.output().size() - 27), "Press any key to start...\r\n");
  EXPECT_EQ(exit.status, 0);
}

}  // namespace
}  // namespace ninthwise
