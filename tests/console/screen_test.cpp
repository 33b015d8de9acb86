// The screen model: wrapping, the fit rule, scrolling, control bytes, clear,
// and the byte stream of a redirected output.
#include "console/screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/console_fixture.hpp"
#include "support/transcript.hpp"

namespace ninthwise {
namespace {

using testing::TestConsole;

const std::string rules{testing::rules_text};

// The framework builds a new object for each test, so each starts with a blank console and the
// cursor at row 1, column 1. Tests that loop over cases build a fixture per case, so that no cell
// or cursor position carries over.
class ScreenTest : public ::testing::Test, protected testing::ConsoleFixture {
 protected:
  Printer& out = printer;
};

TEST_F(ScreenTest, RulesTextWrapsAtTheRightEdgeInsideWords) {
  // The text is longer than a row but starts in column 1, so it is not moved to a new row: it
  // fills two rows of 80 and leaves its last five characters on row 3.
  out.print_text(rules, LineEnd::printed);
  EXPECT_EQ(console.row_text(1), rules.substr(0, 80));
  EXPECT_EQ(console.row_text(2), rules.substr(80, 80));
  EXPECT_EQ(console.row_text(3), "oose.");
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(ScreenTest, NumbersAndTextsShareARowWithTheDisplayFormSpaces) {
  out.print_text("Your score is", LineEnd::omitted);
  // A number carries a space on each side: after the 13 characters of the text, 5 stands in column
  // 15 and its trailing space in column 16.
  out.print_number(5, LineEnd::printed);
  out.print_number(45, LineEnd::omitted);
  out.print_text("+", LineEnd::omitted);
  out.print_number(7, LineEnd::omitted);
  out.print_text("=?", LineEnd::printed);
  EXPECT_EQ(console.screen_text(), "Your score is 5\n 45 + 7 =?\n");
  EXPECT_EQ(console.cell(1, 16), ' ');
  EXPECT_EQ(screen.cursor_row(), 3);
}

TEST_F(ScreenTest, FitRuleKeepsANumberWhole) {
  // The number column is where the number's leading space goes, so the digit is looked for one
  // column further.
  struct Case {
    int before;
    int number_row;
    int number_column;
    int row_after_line_end;
  };
  // " 5 " needs three columns. After 77 characters it takes columns 78 to 80 exactly, and the line
  // end then leads to row 2. After 78 only two are left, so the whole number moves to row 2 and
  // the line end leads to row 3.
  for (const Case c : {Case{77, 1, 78, 2}, Case{78, 2, 1, 3}}) {
    testing::ConsoleFixture run;
    run.printer.print_text(std::string(static_cast<std::size_t>(c.before), 'x'), LineEnd::omitted);
    run.printer.print_number(5, LineEnd::omitted);
    EXPECT_EQ(run.console.cell(c.number_row, c.number_column + 1), '5') << c.before;
    run.printer.print_text({}, LineEnd::printed);
    EXPECT_EQ(run.screen.cursor_row(), c.row_after_line_end) << c.before;
    EXPECT_EQ(run.screen.cursor_column(), 1);
  }
}

TEST_F(ScreenTest, FullRowThenLineEndLeavesNoEmptyRow) {
  // The 80th character leaves the wrap pending, and the line end uses up that wrap instead of
  // adding a second one, so b lands on row 2.
  out.print_text(std::string(80, 'a'), LineEnd::printed);
  out.print_text("b", LineEnd::printed);
  EXPECT_EQ(console.screen_text(), std::string(80, 'a') + "\nb\n");
}

TEST_F(ScreenTest, EmptyItemNeverStartsANewRow) {
  out.print_text(std::string(80, 'a'), LineEnd::omitted);
  // Column 81, one past the width, stands for a full row whose wrap is still pending.
  EXPECT_EQ(screen.cursor_column(), 81);
  out.print_text({}, LineEnd::omitted);
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 81);
  // Only the line end resolves the wrap; the empty item before it left the cursor where it was.
  out.print_text({}, LineEnd::printed);
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(ScreenTest, LongItemAfterColumnOneStartsOnANewRow) {
  out.print_text(std::string(9, '-'), LineEnd::omitted);
  // No row can hold 100 characters, but the item still leaves the row that the dashes began. It
  // then wraps by itself: 80 on row 2 and 20 on row 3.
  out.print_text(std::string(100, 'z'), LineEnd::omitted);
  EXPECT_EQ(console.row_text(1), std::string(9, '-'));
  EXPECT_EQ(console.row_text(2), std::string(80, 'z'));
  EXPECT_EQ(console.row_text(3), std::string(20, 'z'));
}

TEST_F(ScreenTest, ScrollingMovesTheWindowAndNeverTheLastRow) {
  console.write_cell(25, 1, '#');  // something the game never printed
  for (int line = 1; line <= 24; ++line)
    out.print_text("line " + std::to_string(line), LineEnd::printed);
  EXPECT_EQ(console.row_text(1), "line 2");
  EXPECT_EQ(console.row_text(23), "line 24");
  EXPECT_EQ(console.row_text(24), "");
  EXPECT_EQ(console.row_text(25), "#");
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(console.scrolls(), 1);
}

TEST_F(ScreenTest, TitleRowHolderNameFitsUpToColumn80) {
  // The title takes 25 columns, the number 3 and " by " 4, which is 32. A name of 48 ends exactly
  // in column 80; one of 49 would need column 81 and goes to row 2 whole.
  for (const std::size_t length : {48u, 49u}) {
    testing::ConsoleFixture run;
    run.printer.print_text("               Highscore:", LineEnd::omitted);
    run.printer.print_number(5, LineEnd::omitted);
    run.printer.print_text(" by ", LineEnd::omitted);
    run.printer.print_text(std::string(length, 'N'), LineEnd::printed);
    if (length == 48) {
      EXPECT_EQ(run.console.row_text(1), "               Highscore: 5  by " + std::string(48, 'N'));
    } else {
      EXPECT_EQ(run.console.row_text(1), "               Highscore: 5  by");
      EXPECT_EQ(run.console.row_text(2), std::string(49, 'N'));
    }
  }
}

TEST_F(ScreenTest, ControlBytesAct) {
  out.print_text("\t", LineEnd::omitted);
  EXPECT_EQ(screen.cursor_column(), 9);
  // The carriage return and the line feed each end a row, so row 2 stays empty and b is on row 3.
  // The bell sounds without moving the cursor, which stays just after b.
  out.print_text("a\r\nb\a", LineEnd::omitted);
  EXPECT_EQ(console.row_text(1), "        a");
  EXPECT_EQ(console.row_text(2), "");
  EXPECT_EQ(console.row_text(3), "b");
  EXPECT_EQ(screen.cursor_column(), 2);
  EXPECT_EQ(console.bells(), 1);
  // Bytes without an action show their own glyph.
  out.print_text(std::string{'\x01', '\x1b', '\x80'}, LineEnd::omitted);
  EXPECT_EQ(console.cell(3, 2), 1);
  EXPECT_EQ(console.cell(3, 3), 27);
  EXPECT_EQ(console.cell(3, 4), 128);
}

// The tab stops are every eighth column and the end of the row, whatever the
// width the terminal gives.
TEST(ScreenTab, StopsAtTheNextStopOrLeavesAWrapPending) {
  // The tab is printed after this many dots, and row and column are where the cursor must then be.
  struct Case {
    int width;
    std::size_t before;
    int row;
    int column;
  };
  // Stops lie at columns 9, 17 and so on up to 73. With 76 columns, 73 dots put the cursor in
  // column 74; the next stop would be 81, so the tab ends at 77, the pending wrap. From 68 dots,
  // column 69, it reaches the stop at 73.
  const Case cases[] = {
      {80, 75, 1, 81},  // in the last eight columns: fills the row
      {76, 73, 1, 77},  // past the last stop of a row that is no multiple of 8
      {76, 68, 1, 73},  // before that stop: goes to it
      {76, 76, 2, 9},   // from a pending wrap: the next row's first stop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " columns, " << c.before << " before");
    testing::ConsoleFixture run(TestConsole::Setup{.width = c.width});
    run.printer.print_text(std::string(c.before, '.') + "\t", LineEnd::omitted);
    EXPECT_EQ(run.screen.cursor_row(), c.row);
    EXPECT_EQ(run.screen.cursor_column(), c.column);
    // Even the tab that ends on row 2 leaves no visible character there.
    EXPECT_EQ(run.console.row_text(2), "");
  }
}

TEST_F(ScreenTest, CursorControlBytesStopAtTheWindowEdges) {
  struct Case {
    std::string bytes;
    int row;
    int column;
  };
  // With 79 characters the cursor is in column 80: the first right goes to row 2, column 1, the
  // second to column 2. With 80 the wrap is already pending, and one right only completes it.
  const Case cases[] = {
      {"\x1d", 1, 1},                             // left at the top-left corner: stays
      {"\x1e", 1, 1},                             // up on the top row: stays
      {"\x1f\x1f", 3, 1},                         // down
      {"\x1f\x1d", 1, 80},                        // left from column 1 goes up to column 80
      {std::string(79, 'x') + "\x1c\x1c", 2, 2},  // right off the edge: next row
      {std::string(80, 'x') + "\x1c", 2, 1},      // right from a pending wrap
      {"abc\x0b", 1, 1},                          // home
  };
  for (const Case& c : cases) {
    testing::ConsoleFixture run;
    // The bytes go to the screen one by one, past the printer, so the fit rule for whole items
    // plays no part.
    for (const char b : c.bytes) run.screen.put_char(static_cast<std::uint8_t>(b));
    EXPECT_EQ(run.screen.cursor_row(), c.row) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(run.screen.cursor_column(), c.column) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(ScreenTest, ClearBlanksEveryRowAndHomesTheCursor) {
  // Row 25 lies outside the rows that scroll, but a clear must blank it as well.
  console.write_cell(25, 80, 'x');
  out.print_text("hello", LineEnd::printed);
  screen.put_char(12);
  EXPECT_EQ(console.screen_text(), "");
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(RedirectedScreen, WritesPlainBytesWithCrLfAndKeepsTheFitRule) {
  testing::ConsoleFixture run(TestConsole::Setup{.output_is_console = false});
  run.printer.print_text("Hi\nthere", LineEnd::printed);
  run.printer.print_text(std::string(78, 'x'), LineEnd::omitted);
  run.printer.print_number(5, LineEnd::printed);
  run.screen.clear_screen();
  run.screen.sound_bell();
  // Without a console the line feed inside a text becomes CR LF, and the column is still counted:
  // 78 characters and a number of three pass 80, so a line end comes before " 5 ". The clear adds
  // no byte, while the bell is written as its own byte.
  EXPECT_EQ(run.console.output(), "Hi\r\nthere\r\n" + std::string(78, 'x') + "\r\n 5 \r\n\a");
  EXPECT_EQ(run.console.screen_text(), "");
}

}  // namespace
}  // namespace ninthwise
