// The line editor through the console's test double: keys in, the returned
// line, the screen rows, the cursor and the bells out.
#include "editor/line_editor.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "errors/run_time_error.hpp"
#include "support/console_fixture.hpp"

namespace ninthwise {
namespace {

using testing::ScriptExhausted;
using testing::TestConsole;

// The extended keys by their names.
using namespace scan_code;

// One step of a script: characters typed, or one key with its BIOS codes.
struct Stroke {
  // The constructors are implicit so that a script can be a plain list such as {"abc", home,
  // "\r"}. A literal ends at its first zero byte, so a character of code 0 cannot be typed this
  // way and has to come as a BiosKey.
  Stroke(const char* typed) : characters(typed) {}
  Stroke(std::string typed) : characters(std::move(typed)) {}
  // A bare scan code becomes a key with character code 0, the BIOS form of a key that types no
  // character.
  Stroke(std::uint8_t scan) : key(BiosKey{0, scan}) {}
  Stroke(BiosKey bios) : key(bios) {}
  std::string characters;
  // Set for a key and empty for typed text; play() decides by this alone, so an empty text is
  // still a valid stroke that types nothing.
  std::optional<BiosKey> key;
};
using Script = std::vector<Stroke>;

const Stroke ctrl_break{ctrl_break_key};

// The base class is built before the member editor, so screen and keys exist when the editor takes
// them and outlive it. Each case makes its own Editor, which keeps text, bells and cursor of one
// case out of the next.
struct Editor : testing::ConsoleFixture {
  explicit Editor(TestConsole::Setup setup = {}) : ConsoleFixture(setup) {}

  // Only queues the strokes in the console. Nothing is edited until edit_line() runs, so several
  // calls in a row add up to one script.
  void play(const Script& script) {
    for (const Stroke& stroke : script) {
      if (stroke.key) {
        console.press(*stroke.key);
      } else {
        console.type(stroke.characters);
      }
    }
  }
  // The "? " that the line input writes before the line.
  void prompt() { screen.put_text("? "); }
  // The prompt has to come first: it moves the cursor to column 3, where the line then begins. An
  // empty script serves the tests whose keys come from a redirected input. A script without Enter
  // leaves edit_line() by an exception instead of a return.
  Text edit(const Script& script) {
    prompt();
    play(script);
    return editor.edit_line();
  }

  LineEditor editor{screen, keys};
};

// For an empty or all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so
// everything is erased. "a  " gives 0 + 1 and keeps "a". Expected rows need this because
// row_text() gives a row without its trailing blanks.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A text in which every character tells its index: a, b, ..., z, a, ...
std::string pattern(std::size_t length) {
  std::string text;
  // The letters repeat after 26, which divides neither a row of 80 nor a batch of 16. A row or
  // batch lost or doubled therefore shifts the letters after it and fails the comparison, which a
  // text of equal characters would hide.
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

// One script with the state expected at Enter. The line must stay shorter than 78 characters,
// since expect_edits() looks for text and cursor on row 1 only.
struct EditCase {
  const char* name;
  Script script;
  Text line;
  int column;  // of the cursor at Enter; "? " takes columns 1 and 2
};

// Runs each case on a fresh console and also demands that no bell rang, so a case with a refused
// key does not belong in these tables.
void expect_edits(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Editor run;
    EXPECT_EQ(run.edit(c.script), c.line);
    // The returned line keeps its trailing blanks while the row is read without them: "abc" and a
    // Tab return "abc" with five blanks, but the row reads "? abc".
    EXPECT_EQ(run.console.row_text(1), trimmed("? " + c.line));
    EXPECT_EQ(run.screen.cursor_row(), 1);
    EXPECT_EQ(run.screen.cursor_column(), c.column);
    EXPECT_EQ(run.console.bells(), 0);
  }
}

// The column tells where typing stopped: after Home the cursor is in column 3, and "XY" takes it
// to 5. In the Backspace case Left goes onto the c, Backspace removes the b, and X goes in before
// the c, giving "aXc". The eleven control characters each take one cell, so the cursor ends at 3 +
// 11 = 14.
TEST(LineEditorKeys, TypingInOverwriteAndInsertMode) {
  expect_edits({
      {"typing", {"abc", "\r"}, "abc", 6},
      {"overwrite is the mode of a new line", {"abc", home, "XY", "\r"}, "XYc", 5},
      {"Ins inserts", {"abc", home, insert, "XY", "\r"}, "XYabc", 5},
      {"Ctrl-R inserts", {"abc", home, "\x12", "XY", "\r"}, "XYabc", 5},
      {"Ins twice overwrites", {"abc", home, insert, insert, "XY", "\r"}, "XYc", 5},
      {"Left ends insert mode", {"abc", insert, left, "X", "\r"}, "abX", 6},
      {"Backspace keeps insert mode", {"abc", left, insert, "\b", "X", "\r"}, "aXc", 5},
      {"Del keeps insert mode", {"abc", home, insert, del, "X", "\r"}, "Xbc", 4},
      {"Tab keeps insert mode", {"ab", home, insert, "\t", "X", "\r"}, "        Xab", 12},
      {"control characters stand in the line",
       {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", "\r"},
       "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a",
       14},
      {"all eight bits", {"\xe9\xfe\xff", "\r"}, "\xe9\xfe\xff", 6},
  });
}

// At index 0 there is nothing to the left, so Backspace acts like Del and turns "abc" into "bc".
// On an empty line, and for Del behind the last character, nothing changes and no bell rings.
// Ctrl-End at index 2 of "abcdef" keeps "ab" and leaves the cursor in column 5.
TEST(LineEditorKeys, DeletingAndErasing) {
  expect_edits({
      {"Backspace deletes before the cursor", {"abcd", left, left, "\b", "\r"}, "acd", 4},
      {"Backspace at the start deletes under the cursor", {"abc", home, "\b", "\r"}, "bc", 3},
      {"Backspace on an empty line", {"\b", "\r"}, "", 3},
      {"Del deletes under the cursor", {"abcd", home, right, del, "\r"}, "acd", 4},
      {"Del at the end", {"abc", del, "\r"}, "abc", 6},
      {"Esc erases the line", {"abc", "\x1b", "\r"}, "", 3},
      {"typing after Esc", {"abc", "\x1b", "d", "\r"}, "d", 4},
      {"Ctrl-U erases the line", {"abc", "\x15", "\r"}, "", 3},
      {"Ctrl-End erases to the end", {"abcdef", home, right, right, ctrl_end, "\r"}, "ab", 5},
      {"Ctrl-E erases to the end", {"abcdef", home, right, right, "\x05", "\r"}, "ab", 5},
  });
}

// Stops lie at every eighth index of the text, not at screen columns, so the prompt does not shift
// them: index 3 goes to 8 and index 8 to 16, which is column 19. In overwrite mode the blanks
// replace what they pass. From index 1 of "abcdefghij" they cover b to h, and "ij" stays.
TEST(LineEditorKeys, TabGoesToTheTextsTabStops) {
  expect_edits({
      {"from index 3", {"abc", "\t", "\r"}, "abc     ", 11},
      {"from index 8", {"abcdefgh", "\t", "\r"}, "abcdefgh        ", 19},
      {"from index 0", {"\t", "x", "\r"}, "        x", 12},
      {"Ctrl-I", {"abc", "\x09", "\r"}, "abc     ", 11},
      {"overwriting", {"abcdefghij", home, right, "\t", "\r"}, "a       ij", 11},
  });
}

// Each key is paired with its control code, and both must do the same. Left stops at the start,
// but Right behind the last character lengthens the line by a blank: "ab", Right and "c" give "ab
// c", and the blank is returned even when nothing follows it.
TEST(LineEditorKeys, CursorMoves) {
  expect_edits({
      {"Home", {"abc", home, "X", "\r"}, "Xbc", 4},
      {"Ctrl-K", {"abc", "\x0b", "X", "\r"}, "Xbc", 4},
      {"End", {"abc", home, end, "d", "\r"}, "abcd", 7},
      {"Ctrl-N", {"abc", home, "\x0e", "d", "\r"}, "abcd", 7},
      {"Left", {"abc", left, "X", "\r"}, "abX", 6},
      {"Ctrl-]", {"abc", "\x1d", "X", "\r"}, "abX", 6},
      {"Left at the start", {"abc", home, left, "X", "\r"}, "Xbc", 4},
      {"Right", {"abc", home, right, "X", "\r"}, "aXc", 5},
      {"Ctrl-backslash", {"abc", home, "\x1c", "X", "\r"}, "aXc", 5},
      {"Right at the end types a blank", {"ab", right, "c", "\r"}, "ab c", 7},
      {"the blank stays in the line", {"ab", right, "\r"}, "ab ", 6},
  });
}

// A word is a run of letters and digits. In "a1_b2" the underscore separates, so Ctrl-Left from
// the end stops on the b at index 3, column 6. With no word left in the direction of the move the
// cursor goes to the start or the end of the line.
TEST(LineEditorKeys, WordMoves) {
  expect_edits({
      {"left onto the last word", {"abc def", ctrl_left, "\r"}, "abc def", 7},
      {"left onto the first word", {"abc def", ctrl_left, ctrl_left, "\r"}, "abc def", 3},
      {"right to the next word", {"abc def", ctrl_left, ctrl_left, ctrl_right, "\r"}, "abc def", 7},
      {"right to the end",
       {"abc def", ctrl_left, ctrl_left, ctrl_right, ctrl_right, "\r"},
       "abc def",
       10},
      {"Ctrl-B and Ctrl-F", {"abc def", "\x02", "\x02", "\x06", "\r"}, "abc def", 7},
      {"punctuation is no word", {"x, y!", ctrl_left, "\r"}, "x, y!", 6},
      {"digits belong to words", {"a1_b2", ctrl_left, "\r"}, "a1_b2", 6},
      {"no word before the cursor", {"  ab", home, right, ctrl_left, "\r"}, "  ab", 3},
      {"left at the start", {"ab", home, ctrl_left, "\r"}, "ab", 3},
      {"right over trailing blanks", {"ab  ", home, ctrl_right, "\r"}, "ab  ", 7},
  });
}

// These keys must leave text, cursor and mode alone; they differ only in whether the bell rings.
TEST(LineEditorKeys, KeysWithoutMeaningRingOrStaySilent) {
  struct Case {
    Stroke key;
    int bells;
  };
  const Case cases[] = {
      {up, 1},           {down, 1},      {page_up, 1},
      {page_down, 1},    {ctrl_home, 1}, {ctrl_page_down, 1},
      {ctrl_page_up, 1}, {shift_tab, 1}, {ctrl_2, 1},
      {ctrl_prtsc, 1},   {alt_a, 1},     {alt_1, 1},
      {shift_f1, 1},     {ctrl_f1, 1},   {alt_f10, 1},
      {shift_f11, 1},    {alt_f12, 1},   {"\x07", 1},
      {"\x0c", 1},       {"\x1e", 1},    {"\x1f", 1},
      {f1, 0},           {f10, 0},       {f11, 0},
      {f12, 0},          {"\x14", 0},    {"\n", 0},
  };
  for (const Case& c : cases) {
    // Most of these keys have no printable form, so a failure is labelled with the scan code or
    // the character code.
    SCOPED_TRACE(c.key.key ? "scan " + std::to_string(c.key.key->scan)
                           : "code " + std::to_string(c.key.characters[0]));
    Editor run;
    // Left puts the cursor on the c before the key under test, and X then overwrites that c. A key
    // that typed something, moved the cursor or switched to insert mode would give another line
    // than "abX".
    EXPECT_EQ(run.edit({"abc", left, c.key, "X", "\r"}), "abX");
    EXPECT_EQ(run.console.row_text(1), "? abX");
    EXPECT_EQ(run.screen.cursor_column(), 6);
    EXPECT_EQ(run.console.bells(), c.bells);
  }
}

// The cursor's shape while the editor waits tells its mode: the script runs
// out and leaves the editor waiting after the key.
TEST(LineEditorModes, CursorShapeShowsTheModeAfterEachKey) {
  using enum CursorShape;
  struct Case {
    Stroke key;
    CursorShape shape;
  };
  // half_block means that insert mode outlived the key, underline that the editor is back in
  // overwrite mode. Silence and mode are separate matters: a line feed rings no bell yet ends
  // insert mode, while Up rings and keeps it.
  const Case cases[] = {
      {"x", half_block},    {"\b", half_block},     {del, half_block},   {"\t", half_block},
      {"\x14", half_block}, {f1, half_block},       {up, half_block},    {insert, underline},
      {"\x12", underline},  {"\x1b", underline},    {"\x15", underline}, {ctrl_end, underline},
      {"\x05", underline},  {home, underline},      {"\x0b", underline}, {end, underline},
      {"\x0e", underline},  {left, underline},      {"\x1d", underline}, {right, underline},
      {"\x1c", underline},  {ctrl_left, underline}, {"\x02", underline}, {ctrl_right, underline},
      {"\x06", underline},  {"\n", underline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.key ? "scan " + std::to_string(c.key.key->scan)
                           : "code " + std::to_string(c.key.characters[0]));
    Editor run;
    // The key arrives in insert mode with the cursor on the b of "abcd", so there is text on both
    // sides and every delete or move has something to act on.
    run.play({"abcd", home, right, insert, c.key});
    // There is no Enter, so the editor asks for one more key after the one under test. The
    // exception leaves the cursor's shape as it was set for that wait.
    EXPECT_THROW(run.editor.edit_line(), ScriptExhausted);
    EXPECT_EQ(run.console.cursor_shape(), c.shape);
  }
}

// No prompt is written in either half of this test, so the text starts in column 1 and "ab" leaves
// the cursor in column 3.
TEST(LineEditorModes, CursorIsShownOnlyWhileWaiting) {
  Editor run;
  run.console.type("ab");
  EXPECT_THROW(run.editor.edit_line(), ScriptExhausted);
  EXPECT_EQ(run.console.cursor_shape(), CursorShape::underline);
  EXPECT_EQ(run.console.cursor_column(), 3);  // the display's cursor, after the text

  // The same text finished with Enter: once edit_line() has returned, the cursor must be hidden
  // again.
  Editor done;
  done.edit({"ab", "\r"});
  EXPECT_EQ(done.console.cursor_shape(), CursorShape::hidden);
}

// Text that would lengthen the line past 255 is refused with a single bell, and what stood there
// before stays. Editing goes on afterwards, since the Enter that follows still returns the line.
TEST(LineEditorLimit, HoldsAtMost255Characters) {
  const std::string full(255, 'a');
  struct Case {
    const char* name;
    Script script;
    Text line;
    int bells;
  };
  // The End key in the first case also splits the typing. 255 is fifteen batches of sixteen and
  // one of fifteen; a "b" directly behind them would fill that last batch to sixteen and drop all
  // of it, leaving 240. From 250 the next tab stop is 256, one too far, so no blank is placed at
  // all. Overwriting does not lengthen the line and is accepted.
  const Case cases[] = {
      {"the 256th character is refused", {full, end, "b", "\r"}, full, 1},
      {"inserting into a full line", {full, home, insert, "b", "\r"}, full, 1},
      {"overwriting a full line", {full, home, "bcd", "\r"}, "bcd" + full.substr(3), 0},
      {"a batch that does not fit is dropped whole",
       {std::string(250, 'a'), end, "bcdefg", "\r"},
       std::string(250, 'a'),
       1},
      {"a tab that does not fit", {std::string(250, 'a'), "\t", "\r"}, std::string(250, 'a'), 1},
      {"Right at the end of a full line", {full, right, "\r"}, full, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor run;
    EXPECT_EQ(run.edit(c.script), c.line);
    EXPECT_EQ(run.console.bells(), c.bells);
  }
}

// Keys typed ahead are placed sixteen at a time: of 260 characters waiting,
// fifteen batches make 240, the sixteenth batch would make 256 and is dropped
// whole, and the last four are placed before Enter.
TEST(LineEditorBatches, TypedAheadCharactersArePlacedSixteenAtATime) {
  const std::string typed = pattern(260);
  Editor run;
  // 240 + 4 = 244 characters come back. The pattern proves that indices 240 to 255 were dropped
  // and not the end of the text, and the bell rings once for the batch, not once per character.
  EXPECT_EQ(run.edit({typed, "\r"}), typed.substr(0, 240) + typed.substr(256));
  EXPECT_EQ(run.console.bells(), 1);
}

// Behind the prompt row 1 holds 78 characters, so index 78 is the first on row 2 and 100
// characters end in column 22. The "#" marks the cell that the cursor had reached.
TEST(LineEditorScreen, LongLineContinuesOnTheNextRowAndLeftStepsBackAcrossIt) {
  const std::string text = pattern(100);
  struct Case {
    int lefts;
    int row;
    int column;
  };
  // Without Left the "#" lands behind the text, in row 2, column 23. 22 steps back reach index 78
  // at the start of row 2, and one more crosses to index 77 in the last column of row 1.
  for (const Case c : {Case{0, 2, 23}, Case{22, 2, 1}, Case{23, 1, 80}, Case{24, 1, 79}}) {
    SCOPED_TRACE(c.lefts);
    Editor run;
    run.prompt();
    run.play({text});
    for (int i = 0; i < c.lefts; ++i) run.play({left});
    run.play({"#", "\r"});
    Text expected = text;
    // At the end the "#" is appended; anywhere else it overwrites the character at 100 minus the
    // steps, for example index 78 after 22 steps.
    if (c.lefts == 0) {
      expected += "#";
    } else {
      expected[text.size() - static_cast<std::size_t>(c.lefts)] = '#';
    }
    EXPECT_EQ(run.editor.edit_line(), expected);
    EXPECT_EQ(run.console.cell(c.row, c.column), '#');
    EXPECT_EQ(run.console.row_text(1), "? " + expected.substr(0, 78));
    EXPECT_EQ(run.console.row_text(2), expected.substr(78));
  }
}

// A change on row 1 has to be carried into row 2, and cells no longer used must be blanked. Both
// rows are compared in full so that leftovers show.
TEST(LineEditorScreen, ChangesReflowTheFollowingRows) {
  const std::string text = pattern(100);
  struct Case {
    const char* name;
    Script keys;
    Text line;
    int row;
    int column;
  };
  // In the last case four steps left lead to index 96, and Backspace removes index 95. That leaves
  // the cursor at 95 - 78 + 1 = column 18 of row 2.
  const Case cases[] = {
      {"deleting pulls the next row back", {home, del, del, del}, text.substr(3), 1, 3},
      {"inserting pushes it on", {home, insert, "XY"}, "XY" + text, 1, 5},
      {"Esc clears every row", {"\x1b"}, "", 1, 3},
      {"Ctrl-End clears the rows after the cursor", {home, right, ctrl_end}, "a", 1, 4},
      {"Backspace from the next row",
       {left, left, left, left, "\b"},
       text.substr(0, 95) + text.substr(96),
       2,
       18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor run;
    // The text goes in as one stroke, then the case's keys, then Enter, so every case starts from
    // the same two full rows with the cursor behind the text.
    Script script{text};
    script.insert(script.end(), c.keys.begin(), c.keys.end());
    script.push_back("\r");
    EXPECT_EQ(run.edit(script), c.line);
    const std::string shown = "? " + c.line;
    EXPECT_EQ(run.console.row_text(1), trimmed(shown.substr(0, 80)));
    // substr(80) throws when the text is shorter than 80 characters, so short lines are compared
    // with an empty row instead.
    EXPECT_EQ(run.console.row_text(2), shown.size() > 80 ? shown.substr(80) : "");
    EXPECT_EQ(run.screen.cursor_row(), c.row);
    EXPECT_EQ(run.screen.cursor_column(), c.column);
  }
}

// A text that ends in the last column leaves the cursor at the start of the
// next row, not on its last character.
TEST(LineEditorScreen, TextFillingTheRowPutsTheCursorOnTheNextRow) {
  struct Case {
    const char* name;
    Script keys;
    Text line;
    int row;
    int column;
  };
  const std::string text = pattern(78);
  // The prompt and 78 characters fill exactly 80 columns. From row 2, column 1, both Left and
  // Backspace must return to column 80 of row 1, and End must find the same place again.
  const Case cases[] = {
      {"typed to the last column", {}, text, 2, 1},
      {"Left from there", {left}, text, 1, 80},
      {"Backspace from there", {"\b"}, text.substr(0, 77), 1, 80},
      {"End from the start", {home, end}, text, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor run;
    Script script{text};
    script.insert(script.end(), c.keys.begin(), c.keys.end());
    script.push_back("\r");
    EXPECT_EQ(run.edit(script), c.line);
    EXPECT_EQ(run.console.row_text(1), "? " + c.line);
    // The cursor may wait on row 2, but nothing may be written there.
    EXPECT_EQ(run.console.row_text(2), "");
    EXPECT_EQ(run.screen.cursor_row(), c.row);
    EXPECT_EQ(run.screen.cursor_column(), c.column);
  }
}

// 78 characters and "? " fill row 1, so the line has no cell left there and begins in row 2,
// column 1. Home must return to that place and not to the end of the prompt.
TEST(LineEditorScreen, StartsOnTheNextRowWhenTheRowIsFull) {
  Editor run;
  for (int i = 0; i < 78; ++i) run.screen.put_char('p');
  EXPECT_EQ(run.edit({"ab", home, "X", "\r"}), "Xb");
  EXPECT_EQ(run.console.row_text(1), std::string(78, 'p') + "?");
  EXPECT_EQ(run.console.row_text(2), "Xb");
  EXPECT_EQ(run.screen.cursor_row(), 2);
  EXPECT_EQ(run.screen.cursor_column(), 2);
}

// At the window's bottom row the echo scrolls the window, and the editor's
// later moves follow the text to where it has gone.
TEST(LineEditorScreen, ScrollsAtTheBottomAndFollowsTheText) {
  struct Case {
    std::size_t length;
    int start_row;  // of the text once it has scrolled
    int last_row;
  };
  // The window ends at row 24. With the prompt, 100 characters need two rows and scroll once; 255
  // make 257 columns, which need four rows and scroll three times. 78 fill a single row but still
  // scroll once, because the cursor needs the row after it.
  for (const Case c : {Case{100, 23, 24}, Case{255, 21, 24}, Case{78, 23, 23}}) {
    SCOPED_TRACE(c.length);
    Editor run;
    run.screen.put_char('T');  // on row 1, to be scrolled away
    run.screen.set_cursor_position(24, 1);
    const std::string text = pattern(c.length);
    // Home and "#" come after the scrolling, so the "#" lands on the first character only if the
    // editor has moved its idea of the line's start up with the text.
    EXPECT_EQ(run.edit({text, home, "#", "\r"}), "#" + text.substr(1));
    const std::string shown = "? #" + text.substr(1);
    for (int row = c.start_row; row <= c.last_row; ++row) {
      // Offset of this row in the prompt and text together: with the start on row 23, row 24
      // begins at 80.
      const auto from = static_cast<std::size_t>(row - c.start_row) * 80;
      EXPECT_EQ(run.console.row_text(row), shown.substr(from, 80)) << row;
    }
    EXPECT_EQ(run.screen.cursor_row(), c.start_row);
    EXPECT_EQ(run.screen.cursor_column(), 4);
    // The "T" written first must have left the window, which shows that it really scrolled. Row 25
    // lies below the window and must remain empty.
    EXPECT_NE(run.console.row_text(1), "T");
    EXPECT_EQ(run.console.row_text(25), "");
  }
}

// Enter does not move the cursor to the end of the text and writes no line end. That is a separate
// step for the caller, and it starts from wherever the cursor was left.
TEST(LineEditorEnter, OutputGoesOnFromTheCursorsRow) {
  Editor run;
  EXPECT_EQ(run.edit({pattern(100), home, "\r"}), pattern(100));
  EXPECT_EQ(run.screen.cursor_row(), 1);
  EXPECT_EQ(run.screen.cursor_column(), 3);
  run.screen.input_line_end(true);
  run.screen.put_char('Z');
  // The line end leads from row 1 to row 2, which still shows the text from index 78 on. "Z"
  // replaces that first character, and the rest from index 79 stays.
  EXPECT_EQ(run.console.row_text(2), "Z" + pattern(100).substr(79));
}

// Output that follows a break must not run into the echoed text, so the cursor goes behind the
// last character before BreakKey is thrown. After Home in "Bo" that is column 5; for 100
// characters it is row 2, column 23. Text waiting in front of the break key is still placed.
TEST(LineEditorBreak, MovesBehindTheTextThenStops) {
  struct Case {
    const char* name;
    Script script;
    int row;
    int column;
    std::string row_text;
  };
  const std::string long_text = pattern(100);
  const Case cases[] = {
      {"Ctrl-C", {"Bo", home, "\x03"}, 1, 5, "? Bo"},
      {"Ctrl-Break", {"Bo", home, ctrl_break}, 1, 5, "? Bo"},
      {"typed ahead with the text", {"Bo\x03"}, 1, 5, "? Bo"},
      {"from an earlier row", {long_text, home, "\x03"}, 2, 23, long_text.substr(78)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor run;
    EXPECT_THROW(run.edit(c.script), BreakKey);
    EXPECT_EQ(run.screen.cursor_row(), c.row);
    EXPECT_EQ(run.screen.cursor_column(), c.column);
    EXPECT_EQ(run.console.row_text(c.row), c.row_text);
  }
}

TEST(LineEditorRedirected, InputBytesAreKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    Text line;
  };
  // The Esc text is split in two literals because a hex escape takes in every hex digit that
  // follows, and the "de" would become part of it. Since LF is ignored, CR LF ends one line and
  // not two.
  const Case cases[] = {
      {"CR is Enter", "abc\r", "abc"},
      {"LF is ignored", "ab\ncd\r\n", "abcd"},
      {"Backspace", "abc\b\r", "ab"},
      {"Esc",
       "abc\x1b"
       "de\r",
       "de"},
      {"Ctrl-K", "abc\x0bX\r", "Xbc"},
      {"Ctrl-K then Ctrl-R", "abc\x0b\x12XY\r", "XYabc"},
      {"Tab", "ab\tc\r", "ab      c"},
      {"Ctrl-B", "ab cd\x02X\r", "ab Xd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor run(TestConsole::Setup{.input_is_console = false});
    run.console.feed_input(c.bytes);
    // The script is empty because the keys come from the bytes fed above; edit() only adds the
    // prompt and runs the editor.
    EXPECT_EQ(run.edit({}), c.line);
    EXPECT_EQ(run.console.row_text(1), trimmed("? " + c.line));
  }
}

// The first call must stop at its CR and leave "two" unread. The LF between the lines adds nothing
// to either, and the second call goes without a prompt.
TEST(LineEditorRedirected, OneLineAtATime) {
  Editor run(TestConsole::Setup{.input_is_console = false});
  run.console.feed_input("one\r\ntwo\r\n");
  EXPECT_EQ(run.edit({}), "one");
  EXPECT_EQ(run.editor.edit_line(), "two");
}

TEST(LineEditorRedirected, BatchesOfSixteenBytes) {
  Editor run(TestConsole::Setup{.input_is_console = false});
  // The sixteen b's would bring the line to 256. None of them is taken, although fifteen would
  // fit, and the CR behind them still ends the line.
  run.console.feed_input(std::string(240, 'a') + std::string(16, 'b') + "\r");
  EXPECT_EQ(run.edit({}), std::string(240, 'a'));
  EXPECT_EQ(run.console.bells(), 1);
}

TEST(LineEditorRedirected, EndOfInputIsError62WithTheCursorBehindTheText) {
  // In the second text Ctrl-K moves the cursor to the start before the input ends, so the cursor
  // has to be brought back behind the text before the error is thrown.
  for (const std::string bytes : {"abc", "abc\x0b", ""}) {
    SCOPED_TRACE(bytes);
    Editor run(TestConsole::Setup{.input_is_console = false});
    run.console.feed_input(bytes);
    try {
      run.edit({});
      // Reached only if the editor takes the end of the input for the end of a line; without this
      // the test would pass silently.
      ADD_FAILURE() << "returned";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, input_past_end);
    }
    // Ctrl-K is a move and not a character of the line, so both non-empty inputs show three
    // characters.
    const int length = bytes.empty() ? 0 : 3;
    EXPECT_EQ(run.console.row_text(1), length ? "? abc" : "?");
    EXPECT_EQ(run.screen.cursor_column(), 3 + length);
  }
}

TEST(LineEditorRedirected, BreakByte) {
  Editor run(TestConsole::Setup{.input_is_console = false});
  // The literal is split so that the hex escape does not take in the c and the d. Those bytes lie
  // behind the break and must not be echoed.
  run.console.feed_input(
      "ab\x03"
      "cd\r");
  EXPECT_THROW(run.edit({}), BreakKey);
  EXPECT_EQ(run.console.row_text(1), "? ab");
}

// With the output redirected the echo stays on the display and the finished
// line goes to the output once, at Enter.
TEST(LineEditorRedirected, OutputGetsTheFinishedLineOnce) {
  Editor run(TestConsole::Setup{.output_is_console = false});
  // The "X" is overwritten and the cursor stands at the start of the line at Enter. The output
  // must still get the whole corrected line, with no trace of the edits. The prompt went to the
  // output, so the display shows the text alone, from column 1.
  EXPECT_EQ(run.edit({"abX", left, "c", ctrl_left, "\r"}), "abc");
  EXPECT_EQ(run.console.output(), "? abc");
  EXPECT_EQ(run.console.row_text(1), "abc");

  // With both ends redirected there is no echo at all; the display stays blank and the output gets
  // the corrected line.
  Editor both(TestConsole::Setup{.input_is_console = false, .output_is_console = false});
  both.console.feed_input("hello\bp\r");
  EXPECT_EQ(both.edit({}), "hellp");
  EXPECT_EQ(both.console.output(), "? hellp");
  EXPECT_EQ(both.console.screen_text(), "");
}

// Any keys at all, on screens of several sizes: the line never exceeds 255
// characters, nothing is written outside the model (the double throws), the
// bottom row stays untouched and the cursor stays inside the window. On the
// full screen, the window at Enter shows exactly the returned line.
TEST(LineEditorRandomKeys, StayWithinTheLimitAndTheScreen) {
  struct Size {
    int width;
    int height;
  };
  // The full size stands twice, so two seeds in five use it, 80 of the 200, because only there the
  // whole window is compared. The small sizes force wrapping and scrolling at almost every
  // character, down to a window of a single cell.
  const Size sizes[] = {{80, 25}, {80, 25}, {13, 6}, {3, 3}, {1, 2}};
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    const Size size = sizes[seed % std::size(sizes)];
    Editor run(TestConsole::Setup{.width = size.width, .height = size.height});
    // The seed alone determines the keys and positions, and it is in the trace, so a failing run
    // can be repeated.
    std::mt19937 random(seed);
    const auto pick = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int i = 0; i < 4000; ++i) {
      // Of 1000 rolls five end a line: three by Enter, two by a break. 4000 keys thus give about
      // twenty lines of some 200 keys each, long enough to meet the limit. The rest are 555
      // characters, 200 control codes, 220 extended keys and 20 keys with code 224 or 240.
      const int roll = pick(0, 999);
      BiosKey key{};
      if (roll < 3) {
        key = BiosKey{13, 28};  // Enter
      } else if (roll < 4) {
        key = BiosKey{3, 46};  // Ctrl-C
      } else if (roll < 5) {
        key = ctrl_break_key;
      } else if (roll < 560) {
        key = BiosKey{static_cast<std::uint8_t>(pick(32, 255)), 0};
      } else if (roll < 760) {
        int code = pick(1, 31);
        // Ctrl-C and Enter have their own shares above. Left in here they would end lines far more
        // often and keep them short.
        if (code == 3 || code == 13) code = 'x';
        key = BiosKey{static_cast<std::uint8_t>(code), 0};
      } else if (roll < 980) {
        key = BiosKey{0, static_cast<std::uint8_t>(pick(1, 255))};
      } else {
        // Codes 224 and 240 are also drawn among the characters above, there with scan code 0;
        // here they come with any scan code.
        key = BiosKey{static_cast<std::uint8_t>(pick(0, 1) ? 224 : 240),
                      static_cast<std::uint8_t>(pick(0, 255))};
      }
      run.console.press(key);
    }

    const bool full_screen = size.width == 80;
    // All keys are queued already, so each round edits one line until the queue runs dry. A line
    // ended by a break is not compared, but the cursor checks below still apply to it.
    for (;;) {
      run.screen.clear_screen();
      const int start_row = pick(run.screen.window_top(), run.screen.window_bottom());
      // One column past the width is a valid start: the row is full and the wrap is still pending.
      const int start_column = pick(1, size.width + 1);
      run.screen.set_cursor_position(start_row, start_column);
      // Taken after the screen is cleared and the cursor placed, so that the difference counts
      // only the scrolling done while this line was edited.
      const int scrolls = run.console.scrolls();
      try {
        const Text line = run.editor.edit_line();
        // ASSERT leaves the test at the first failure, so a broken invariant does not repeat
        // itself through all the remaining lines and seeds.
        ASSERT_LE(line.size(), 255u);
        // At 80 columns 255 characters take at most five rows and always fit the window. In the
        // small windows the start of a long line may have scrolled away, so there is no full
        // picture to compare.
        if (full_screen) {
          // Where the line began, after the window scrolled under it.
          int row = start_row - (run.console.scrolls() - scrolls);
          int column = start_column;
          std::string expected((run.screen.window_bottom()) * 80, ' ');
          // Rows and columns count from 1, the string from 0: row 2, column 3 is index 80 + 2 =
          // 82.
          std::size_t at = static_cast<std::size_t>(row - 1) * 80 + column - 1;
          if (column == 81) at = static_cast<std::size_t>(row) * 80;  // the pending wrap
          ASSERT_LE(at + line.size(), expected.size());
          expected.replace(at, line.size(), line);
          std::string shown;
          for (row = 1; row <= run.screen.window_bottom(); ++row) {
            for (column = 1; column <= 80; ++column) {
              shown.push_back(static_cast<char>(run.console.cell(row, column)));
            }
          }
          ASSERT_EQ(shown, expected);
        }
      } catch (const BreakKey&) {
      } catch (const ScriptExhausted&) {
        // Leaves the round before the checks below, as the last line was cut off in the middle of
        // editing.
        break;
      }
      ASSERT_GE(run.screen.cursor_row(), run.screen.window_top());
      ASSERT_LE(run.screen.cursor_row(), run.screen.window_bottom());
      ASSERT_GE(run.screen.cursor_column(), 1);
      ASSERT_LE(run.screen.cursor_column(), size.width + 1);
      ASSERT_EQ(run.console.row_text(size.height), "");
    }
  }
}

}  // namespace
}  // namespace ninthwise
