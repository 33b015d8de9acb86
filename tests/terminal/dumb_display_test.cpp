// The dumb terminal's display: the cells as a stream of lines, the line
// being edited echoed within one row, and the bytes of each editing step;
// every byte replayed by a terminal that keeps a wrap pending after the
// last column and by one that wraps at once, which must show the same.
#include "terminal/dumb_display.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "support/dumb_replay.hpp"

namespace ninthwise {
namespace {

using testing::DumbReplay;

constexpr int rows = 25;
constexpr int window_bottom = rows - 1;

// The cells as the console's screen changes them (text at the cursor,
// wrapping at the last column and scrolling the window), the display, and
// the two terminals that replay its bytes.
class Dumb {
 public:
  // An ASCII terminal unless another table is given.
  explicit Dumb(int columns = 80, const GlyphBytes& glyphs = glyph_bytes_in_utf8_or_ascii(false))
      : columns_(columns),
        cells_(columns, rows),
        display_(cells_, glyphs),
        pending_(rows, columns, DumbReplay::Wrap::pending),
        at_once_(rows, columns, DumbReplay::Wrap::at_once) {}

  // Text through the screen's character output, then a present.
  std::string print(std::string_view text) {
    for (const char c : text) {
      if (c == '\n') {
        new_line();
      } else {
        put(static_cast<std::uint8_t>(c));
      }
    }
    return present();
  }
  void new_line() {
    column_ = 1;
    if (row_ == window_bottom) {
      cells_.scroll(1, window_bottom);
      display_.rows_scrolled(1, window_bottom);
    } else {
      ++row_;
    }
  }

  // The editor's steps on a line that starts at the cursor: the line's
  // cells as it has them now (blanks over what became shorter), the cursor
  // shown at an index of it. A line running past the window's last row
  // scrolls it, as the screen does.
  std::string start_line() {
    origin_row_ = row_;
    origin_column_ = column_;
    return show_at(0);
  }
  std::string step(int cursor, std::string_view line) {
    cells_.set_cursor_shape(CursorShape::hidden);
    for (std::size_t i = 0; i < line.size(); ++i) {
      int offset = origin_column_ - 1 + static_cast<int>(i);
      int row = origin_row_ + offset / columns_;
      while (row > window_bottom) {
        cells_.scroll(1, window_bottom);
        display_.rows_scrolled(1, window_bottom);
        --origin_row_;
        --row;
      }
      const int column = offset % columns_ + 1;
      cells_.write(row, column, static_cast<std::uint8_t>(line[i]));
      display_.cell_written(row, column, static_cast<std::uint8_t>(line[i]));
    }
    return show_at(cursor);
  }
  // Enter: the cursor hidden where it stands, a present, the line end.
  std::string enter() {
    cells_.set_cursor_shape(CursorShape::hidden);
    std::string sent = present();
    row_ = cursor_row();
    new_line();
    return sent;
  }
  // Ctrl-C: the cursor at the line's end, a present, then "*Break*".
  std::string break_after(int length) {
    cells_.set_cursor_shape(CursorShape::hidden);
    place(length);
    std::string sent = present();
    return sent + print("*Break*");
  }
  std::string bell() {
    display_.output_byte(7);
    return present();
  }
  std::string end() {
    display_.end();
    return replay();
  }

  const DumbReplay& terminal() const { return pending_; }
  // Both terminals show the same screen and cursor, and took no byte they
  // do not understand.
  void expect_alike() const {
    EXPECT_EQ(pending_.screen_text(), at_once_.screen_text());
    EXPECT_EQ(pending_.row(), at_once_.row());
    EXPECT_EQ(pending_.column(), at_once_.column());
    EXPECT_EQ(pending_.faults(), std::vector<std::string>{});
    EXPECT_EQ(at_once_.faults(), std::vector<std::string>{});
  }

 private:
  void put(std::uint8_t byte) {
    if (column_ > columns_) new_line();
    cells_.write(row_, column_, byte);
    display_.cell_written(row_, column_, byte);
    ++column_;
  }
  void place(int index) {
    const int offset = origin_column_ - 1 + index;
    row_ = origin_row_ + offset / columns_;
    column_ = offset % columns_ + 1;
  }
  int cursor_row() const { return row_; }
  std::string show_at(int index) {
    place(index);
    cells_.set_cursor_shape(CursorShape::underline);
    return present();
  }
  std::string present() {
    cells_.set_cursor(row_, std::min(column_, columns_));
    display_.present();
    return replay();
  }
  std::string replay() {
    const std::string bytes = display_.take_bytes();
    pending_.feed(bytes);
    at_once_.feed(bytes);
    return bytes;
  }

  int columns_;
  Cells cells_;
  DumbDisplay display_;
  DumbReplay pending_;
  DumbReplay at_once_;
  int row_ = 1;
  int column_ = 1;
  int origin_row_ = 1;
  int origin_column_ = 1;
};

// The prompt on row 3 and the line after it, as the editor starts it.
Dumb at_prompt(int columns = 80, const GlyphBytes& glyphs = glyph_bytes_in_utf8_or_ascii(false)) {
  Dumb dumb(columns, glyphs);
  dumb.print("Hi\n\n? ");
  dumb.start_line();
  return dumb;
}

const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";

struct StepCase {
  const char* name;
  std::string before;  // the line typed first, the cursor after it
  int cursor;
  std::string cells;
  std::string sent;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class DumbDisplaySteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(DumbDisplaySteps, EachKeyCostsOnlyPlainBytes) {
  const StepCase& c = GetParam();
  Dumb dumb = at_prompt();
  dumb.step(static_cast<int>(c.before.size()), c.before);
  EXPECT_EQ(dumb.step(c.cursor, c.cells), c.sent);
  dumb.expect_alike();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DumbDisplaySteps,
    ::testing::Values(StepCase{"typed_at_the_end", "B", 2, "Bo", "o"},
                      StepCase{"backspace_at_the_end", "Bo", 1, "B ", "\b \b"},
                      StepCase{"left", "Bo", 1, "", "\b"},
                      StepCase{"right_over_the_text", "Bo", 2, "", ""},
                      StepCase{"right_from_home", "Bo", 0, "", "\b\b"},
                      StepCase{"home_near", "Bo", 0, "", "\b\b"},
                      // Further than a CR and the prompt: those instead.
                      StepCase{"home_far", thirty, 0, "", "\r? "},
                      StepCase{"escape_erases_the_line", thirty, 0, std::string(30, ' '),
                               "\r? " + std::string(30, ' ') + "\r? "},
                      StepCase{"overwritten_in_the_middle", "abcdef", 3, "abX", "\b\b\b\bX"},
                      StepCase{"deleted_in_the_middle", "abcdef", 2, "abdef ",
                               "\b\b\b\bdef \b\b\b\b"},
                      StepCase{"beyond_ascii_shown_as_a_question_mark", "", 1, "\xe9", "?"}),
    [](const auto& info) { return std::string(info.param.name); });

// Home, then Right over the first glyph, then a glyph typed over the second:
// the move right prints exactly the glyph it passes.
TEST(DumbDisplay, RightPrintsTheGlyphItPasses) {
  Dumb dumb = at_prompt();
  dumb.step(2, "Bo");
  EXPECT_EQ(dumb.step(0, ""), "\b\b");
  EXPECT_EQ(dumb.step(1, ""), "B");
  EXPECT_EQ(dumb.step(2, "Bx"), "x");
  EXPECT_EQ(dumb.terminal().row_text(3), "? Bx");
  dumb.expect_alike();
}

// On a terminal of UTF-8 or another set the glyphs go out as it has them,
// still one column each: a Backspace over e acute is one BS, and Home two,
// whatever the bytes they took.
TEST(DumbDisplay, GlyphsInTheTerminalsCharacterSet) {
  GlyphBytes latin1;
  latin1.fill("?");
  for (int byte = 0x20; byte < 0x7f; ++byte) latin1[byte] = std::string(1, static_cast<char>(byte));
  latin1[0x82] = "\xe9";
  for (const auto& [name, glyphs, e_acute, shade] :
       {std::tuple{"UTF-8", glyph_bytes_in_utf8_or_ascii(true), "\xc3\xa9", "\xe2\x96\x92"},
        std::tuple{"Latin-1", latin1, "\xe9", "?"}}) {
    SCOPED_TRACE(name);
    Dumb dumb = at_prompt(80, glyphs);
    EXPECT_EQ(dumb.step(2, "Z\x82"), std::string("Z") + e_acute);
    EXPECT_EQ(dumb.step(1, "Z "), "\b \b");
    EXPECT_EQ(dumb.step(2, "Z\x82"), std::string(e_acute));
    EXPECT_EQ(dumb.step(0, ""), "\b\b");
    // The finished line stays, a shade on the row after it.
    dumb.enter();
    EXPECT_EQ(dumb.print("\xb1"), std::string("Z") + e_acute + "\r\n" + shade);
  }
}

// The finished line stays as typed and the stream goes on below it; the
// bell rings without ending the echo; the break follows the typed text.
TEST(DumbDisplay, TheStreamGoesOnAfterTheLine) {
  {
    Dumb dumb = at_prompt();
    dumb.step(2, "Bo");
    EXPECT_EQ(dumb.bell(), "\a");
    EXPECT_EQ(dumb.step(3, "Bob"), "b");
    EXPECT_EQ(dumb.step(1, ""), "\b\b");
    EXPECT_EQ(dumb.enter(), "");
    EXPECT_EQ(dumb.print("OK"), "ob\r\nOK");
    EXPECT_EQ(dumb.terminal().screen_text(), "Hi\n\n? Bob\nOK");
    dumb.expect_alike();
  }
  {
    Dumb dumb = at_prompt();
    dumb.step(2, "Bo");
    dumb.break_after(2);
    EXPECT_EQ(dumb.terminal().row_text(3), "? Bo*Break*");
    dumb.print("\nHit");
    EXPECT_EQ(dumb.terminal().screen_text(), "Hi\n\n? Bo*Break*\nHit");
    dumb.expect_alike();
  }
}

struct WidthCase {
  int columns;
  int length;  // of the typed line
};

class DumbDisplayLongLines : public ::testing::TestWithParam<WidthCase> {};

// A line typed to any length and edited in the middle: the row never gets a
// glyph in its last column, always shows the cursor's part of the line with
// a mark where text is hidden, and after Enter the line stands whole, as
// typed, the stream going on below it, on both terminals alike.
TEST_P(DumbDisplayLongLines, StayWithinTheRowUntilWrittenWhole) {
  const int columns = GetParam().columns;
  const int length = GetParam().length;
  Dumb dumb = at_prompt(columns);
  std::string line;
  const auto expect_row = [&](int cursor) {
    const std::string row = dumb.terminal().row_text(3);
    ASSERT_LT(static_cast<int>(row.size()), columns) << row;
    ASSERT_TRUE(row.starts_with("? ")) << row;
    ASSERT_EQ(dumb.terminal().row(), 3);
    const std::string part = row.substr(2);
    const int room = columns - 3;
    const int length = static_cast<int>(line.size());
    if (std::max(length, cursor + 1) <= room) {
      EXPECT_EQ(part, line);
    } else {
      EXPECT_NE(part.find_first_of("<>"), std::string::npos) << row;
    }
    // The glyph under the cursor is the line's, unless the line ends there.
    const int under = dumb.terminal().column() - 3;
    if (cursor < length) {
      ASSERT_LT(under, static_cast<int>(part.size())) << row;
      EXPECT_EQ(part[static_cast<std::size_t>(under)], line[static_cast<std::size_t>(cursor)])
          << "cursor " << cursor << " in " << row;
    } else {
      EXPECT_GE(under, static_cast<int>(part.size())) << row;
    }
    dumb.expect_alike();
  };
  for (int i = 0; i < length; ++i) {
    line += static_cast<char>('a' + i % 26);
    dumb.step(static_cast<int>(line.size()), line);
    ASSERT_NO_FATAL_FAILURE(expect_row(static_cast<int>(line.size())));
  }
  // Home, three times Right, Del, Backspace, then two letters inserted.
  dumb.step(0, "");
  ASSERT_NO_FATAL_FAILURE(expect_row(0));
  for (int cursor = 1; cursor <= 3 && cursor <= length; ++cursor) {
    dumb.step(cursor, "");
    ASSERT_NO_FATAL_FAILURE(expect_row(cursor));
  }
  const int at = std::min(3, length);
  if (at < length) {
    line.erase(static_cast<std::size_t>(at), 1);
    dumb.step(at, line + " ");
    ASSERT_NO_FATAL_FAILURE(expect_row(at));
  }
  line.erase(static_cast<std::size_t>(at - 1), 1);
  dumb.step(at - 1, line + "  ");
  ASSERT_NO_FATAL_FAILURE(expect_row(at - 1));
  line.insert(static_cast<std::size_t>(at - 1), "XY");
  dumb.step(at + 1, line);
  ASSERT_NO_FATAL_FAILURE(expect_row(at + 1));
  dumb.enter();
  dumb.print("OK");
  std::string shown;
  for (int row = 3; row <= 3 + (static_cast<int>(line.size()) + 2) / columns; ++row) {
    std::string text = dumb.terminal().row_text(row);
    text.resize(static_cast<std::size_t>(columns), ' ');
    shown += text;
  }
  EXPECT_EQ(shown.substr(0, line.size() + 2), "? " + line);
  EXPECT_EQ(dumb.terminal().row_text(dumb.terminal().row()), "OK");
  EXPECT_EQ(dumb.terminal().row(), 3 + (static_cast<int>(line.size()) + 2 - 1) / columns + 1);
  dumb.expect_alike();
}

INSTANTIATE_TEST_SUITE_P(Widths, DumbDisplayLongLines,
                         ::testing::Values(WidthCase{20, 5}, WidthCase{20, 17}, WidthCase{20, 18},
                                           WidthCase{20, 19}, WidthCase{20, 57}, WidthCase{40, 38},
                                           WidthCase{40, 100}, WidthCase{80, 78}, WidthCase{80, 79},
                                           WidthCase{80, 200}),
                         [](const auto& info) {
                           return std::to_string(info.param.columns) + "_columns_" +
                                  std::to_string(info.param.length);
                         });

// A prompt that leaves too little of the row: the line is echoed on a row
// of its own, and stays there once finished.
TEST(DumbDisplay, APromptNearTheRowsEndGivesTheLineARowOfItsOwn) {
  Dumb dumb(40);
  const std::string prompt = std::string(34, 'q') + "? ";
  dumb.print(prompt);
  dumb.start_line();
  const std::string line = "abcdefghijkl";
  for (std::size_t i = 1; i <= line.size(); ++i) {
    dumb.step(static_cast<int>(i), line.substr(0, i));
    ASSERT_LT(dumb.terminal().row_text(2).size(), 40u);
  }
  dumb.enter();
  dumb.print("OK");
  EXPECT_EQ(dumb.terminal().screen_text(), std::string(34, 'q') + "?\n" + line + "\nOK");
  dumb.expect_alike();
}

// A line typed on the window's last row wraps and scrolls the window: what
// was typed is kept, and written whole once finished.
TEST(DumbDisplay, ALineThatScrollsTheWindowKeepsItsText) {
  Dumb dumb(20);
  for (int i = 0; i < window_bottom - 1; ++i) dumb.print("x\n");
  dumb.print("? ");
  dumb.start_line();
  std::string line;
  for (int i = 0; i < 45; ++i) {
    line += static_cast<char>('a' + i % 26);
    dumb.step(static_cast<int>(line.size()), line);
  }
  dumb.enter();
  dumb.print("OK");
  const DumbReplay& terminal = dumb.terminal();
  const int last = terminal.row();
  EXPECT_EQ(terminal.row_text(last), "OK");
  EXPECT_EQ(terminal.row_text(last - 3) + terminal.row_text(last - 2) + terminal.row_text(last - 1),
            "? " + line);
  dumb.expect_alike();
}

// A stream line that fills the row exactly, and a typed line that ends
// exactly at the row's last column: what follows starts on the next row
// alike on both terminals. After the typed line the cursor stood at the
// start of the next row, as the editor shows it there, so the line end at
// Enter leaves that row empty, as on the console.
TEST(DumbDisplay, ALineFillingTheRowEndsOnBothTerminalsAlike) {
  Dumb dumb(20);
  dumb.print(std::string(20, 'w') + "\nnext\n? ");
  dumb.start_line();
  const std::string line(18, 'z');
  dumb.step(18, line);
  std::string sent = dumb.enter();
  sent += dumb.print("OK");
  SCOPED_TRACE(::testing::PrintToString(sent));
  EXPECT_EQ(dumb.terminal().screen_text(), std::string(20, 'w') + "\nnext\n? " + line + "\n\nOK");
  dumb.expect_alike();
  dumb.end();
  dumb.expect_alike();
}

}  // namespace
}  // namespace ninthwise
