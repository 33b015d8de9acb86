// The renderer without a terminal: changes in, bytes out, and the bytes
// replayed through the small terminal model, which must then show what the
// model holds.
#include "terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/terminal_model.hpp"

namespace ninthwise {
namespace {

using testing::TerminalModel;

constexpr int rows = 25;
constexpr int columns = 80;

// The cells and the renderer that shows them, changed as the host changes
// them: each change into the cells, then told to the renderer.
struct CellsOf {
  Cells cells{columns, rows};
};
class Drawing : private CellsOf, public Renderer {
 public:
  explicit Drawing(const RendererSetup& setup = {true, false, std::nullopt})
      : Renderer(cells, setup) {}

  void write_cell(int row, int column, std::uint8_t byte) {
    cells.write(row, column, byte);
    cell_written(row, column, byte);
  }
  void set_cursor(int row, int column) { cells.set_cursor(row, column); }
  void set_cursor_shape(CursorShape shape) { cells.set_cursor_shape(shape); }
  void scroll_rows(int top, int bottom) {
    cells.scroll(top, bottom);
    rows_scrolled(top, bottom);
  }
  void blank_rows(int top, int bottom) {
    cells.blank(top, bottom);
    rows_blanked(top, bottom);
  }
};

// The screen model as the console keeps it, the renderer it drives and the
// terminal that replays every byte the renderer sends.
class Rendered {
 public:
  explicit Rendered(int terminal_rows = rows, int terminal_columns = columns,
                    bool line_moves = true)
      : renderer_(),
        terminal_(terminal_rows, terminal_columns),
        terminal_rows_(terminal_rows),
        terminal_columns_(terminal_columns),
        cells_(static_cast<std::size_t>(rows * columns), ' ') {
    renderer_.set_terminal_size(terminal_rows, terminal_columns);
    renderer_.set_line_moves(line_moves);
    renderer_.set_cursor_shape(CursorShape::hidden);
    renderer_.blank_rows(1, rows);
    present();
    wait();
  }

  void write(int row, int column, std::string_view text) {
    for (const char c : text) write_cell(row, column++, static_cast<std::uint8_t>(c));
  }
  void write_cell(int row, int column, std::uint8_t byte) {
    cell(row, column) = byte;
    renderer_.write_cell(row, column, byte);
  }
  void scroll(int top, int bottom) {
    for (int row = top; row < bottom; ++row) {
      for (int column = 1; column <= columns; ++column) cell(row, column) = cell(row + 1, column);
    }
    for (int column = 1; column <= columns; ++column) cell(bottom, column) = ' ';
    renderer_.scroll_rows(top, bottom);
  }
  void blank(int top, int bottom) {
    for (int row = top; row <= bottom; ++row) {
      for (int column = 1; column <= columns; ++column) cell(row, column) = ' ';
    }
    renderer_.blank_rows(top, bottom);
  }
  void cursor(int row, int column, CursorShape shape) {
    cursor_row_ = row;
    cursor_column_ = column;
    shape_ = shape;
    renderer_.set_cursor_shape(shape);
    renderer_.set_cursor(row, column);
  }
  // The bytes of the changes since the last present, replayed.
  std::string present() {
    renderer_.present();
    return replay();
  }
  // Then the program waits: the cursor shows as the model has it.
  std::string wait() {
    renderer_.before_wait();
    return replay();
  }
  std::string replay() {
    std::string bytes = renderer_.take_bytes();
    terminal_.feed(bytes);
    return bytes;
  }
  // What the renderer sends for the keys of an editing step: the cursor
  // hidden while the step changes the line, then shown at its new place.
  template <typename Step>
  std::string edit(Step step, int row, int column) {
    renderer_.set_cursor_shape(CursorShape::hidden);
    step();
    cursor(row, column, CursorShape::underline);
    return present();
  }
  // The bytes of the repaint.
  std::string resize(int terminal_rows, int terminal_columns) {
    renderer_.set_terminal_size(terminal_rows, terminal_columns);
    // A terminal keeps its cursor's visibility across a resize.
    const bool visible = terminal_.cursor_visible();
    terminal_ = TerminalModel(terminal_rows, terminal_columns);
    if (!visible) terminal_.feed("\x1b[?25l");
    terminal_rows_ = terminal_rows;
    terminal_columns_ = terminal_columns;
    renderer_.redraw();
    std::string sent = present();
    return sent + wait();
  }

  std::string model_row(int row, int width = columns) const {
    std::string text;
    for (int column = 1; column <= width; ++column) text += static_cast<char>(cell(row, column));
    return text;
  }
  const TerminalModel& terminal() const { return terminal_; }
  const Drawing& renderer() const { return renderer_; }
  int terminal_rows() const { return terminal_rows_; }
  int terminal_columns() const { return terminal_columns_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  bool cursor_shown() const { return shape_ != CursorShape::hidden; }

 private:
  std::uint8_t& cell(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns + column - 1)];
  }
  std::uint8_t cell(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns + column - 1)];
  }

  Drawing renderer_;
  TerminalModel terminal_;
  int terminal_rows_;
  int terminal_columns_;
  std::vector<std::uint8_t> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  CursorShape shape_ = CursorShape::hidden;
};

// The terminal shows the model, the cursor where the model has it: the
// whole model, or on a terminal with fewer rows the rows that end with the
// cursor's (from the top while the cursor is within them), and on one with
// fewer columns a run of the model's columns that holds the cursor's, the
// first ones while the cursor is within them.
void expect_shows_the_model(const Rendered& r) {
  const int shown_rows = std::min(rows, r.terminal_rows());
  const int shown_columns = std::min(columns, r.terminal_columns());
  const int above = r.cursor_row() > shown_rows ? r.cursor_row() - shown_rows : 0;
  const int left = r.renderer().first_column_shown() - 1;
  if (r.cursor_column() <= shown_columns) {
    EXPECT_EQ(left, 0);
  } else {
    EXPECT_LT(left, r.cursor_column());
    EXPECT_GE(left + shown_columns, r.cursor_column());
    EXPECT_LE(left + shown_columns, columns);
  }
  for (int row = 1; row <= shown_rows; ++row) {
    ASSERT_EQ(r.terminal().row_bytes(row).substr(0, static_cast<std::size_t>(shown_columns)),
              r.model_row(above + row)
                  .substr(static_cast<std::size_t>(left), static_cast<std::size_t>(shown_columns)))
        << "row " << row << " of the terminal";
  }
  EXPECT_EQ(r.terminal().cursor_visible(), r.cursor_shown());
  if (r.cursor_shown()) {
    EXPECT_EQ(std::pair(r.terminal().row(), r.terminal().column()),
              std::pair(r.cursor_row() - above, r.cursor_column() - left));
  }
  // IND is the scroll where line feeds are not exact; the model notes it.
  std::vector<std::string> faults;
  for (const std::string& fault : r.terminal().faults()) {
    if (fault != "ESC D") faults.push_back(fault);
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// A typed line of 30 characters after the prompt on row 5, the cursor after
// it in overwrite mode.
Rendered with_typed_line() {
  Rendered r;
  r.write(5, 1, "? abcdefghijklmnopqrstuvwxyz0123");
  r.cursor(5, 33, CursorShape::underline);
  r.present();
  return r;
}

struct EditCase {
  const char* name;
  int from_column;                           // the cursor's column before the key
  std::vector<std::pair<int, char>> writes;  // column, byte on row 5
  int to_column;
  std::string sent;
  std::pair<int, int> blanked{1, 0};  // columns on row 5 blanked before the writes
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class RendererEditing : public ::testing::TestWithParam<EditCase> {};

// The editing keys cost what a careful line editor sends: a backspace, the
// glyph the terminal already shows, a carriage return and the prompt again,
// a relative move with a count, the erase to the end of the row.
TEST_P(RendererEditing, SendsTheFewestBytesForTheChange) {
  const EditCase& c = GetParam();
  Rendered r = with_typed_line();
  r.cursor(5, c.from_column, CursorShape::underline);
  r.present();
  const std::string sent = r.edit(
      [&] {
        for (int column = c.blanked.first; column <= c.blanked.second; ++column) {
          r.write_cell(5, column, ' ');
        }
        for (const auto& [column, byte] : c.writes) {
          r.write_cell(5, column, static_cast<std::uint8_t>(byte));
        }
      },
      5, c.to_column);
  EXPECT_EQ(sent, c.sent);
  expect_shows_the_model(r);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RendererEditing,
    ::testing::Values(
        EditCase{"backspace_at_the_end", 33, {{32, ' '}}, 32, "\b \b"},
        EditCase{"left", 33, {}, 32, "\b"}, EditCase{"left_by_three", 33, {}, 30, "\b\b\b"},
        EditCase{"right_in_the_line", 20, {}, 21, "r"},
        EditCase{"right_by_ten", 10, {}, 20, "\x1b[10C"}, EditCase{"home", 33, {}, 3, "\r? "},
        EditCase{"end", 3, {}, 33, "\x1b[30C"},
        EditCase{"typed_at_the_end", 33, {{33, '!'}}, 34, "!"},
        EditCase{"overwritten_in_the_line", 10, {{10, '!'}}, 11, "!"},
        EditCase{"far_left", 33, {}, 12, "\x1b[21D"},
        EditCase{"esc_at_the_end", 33, {}, 3, "\r? \x1b[K", {3, 32}},
        EditCase{"ctrl_end_from_the_middle", 18, {}, 18, "\x1b[K", {18, 32}},
        EditCase{"two_erased_at_the_end", 33, {}, 31, "\b\b\x1b[K", {31, 32}},
        // The erase would take the text after the blanks with it.
        EditCase{"blanks_before_text", 33, {}, 33, "\x1b[23D           \x1b[12C", {10, 20}},
        // Deleted mid-line: the rest moves left, the last cell
        // goes blank.
        EditCase{"delete_mid_line", 30, {{30, '2'}, {31, '3'}, {32, ' '}}, 30, "23 \b\b\b"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
  const char* name;
  int from_row, from_column;
  int to_row, to_column;
  bool line_moves;
  std::string sent;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class RendererMoves : public ::testing::TestWithParam<MoveCase> {};

// Moves between rows, with the text window's scroll region set (rows 1 to
// 24) as it is once the window has scrolled.
TEST_P(RendererMoves, CheapestMoveThatCannotGoWrong) {
  const MoveCase& c = GetParam();
  Rendered r(rows, columns, c.line_moves);
  r.scroll(1, 24);
  r.write(1, 1, "first row");
  r.write(c.from_row, c.from_column, "x");
  r.cursor(c.from_row, c.from_column + 1, CursorShape::underline);
  r.present();
  EXPECT_EQ(r.edit([] {}, c.to_row, c.to_column), c.sent);
  expect_shows_the_model(r);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RendererMoves,
    ::testing::Values(MoveCase{"next_row_column_1", 3, 5, 4, 1, true, "\r\n"},
                      MoveCase{"two_rows_down_column_1", 3, 5, 5, 1, true, "\r\n\n"},
                      MoveCase{"row_above_column_1", 3, 5, 2, 1, true, "\r\x1b[A"},
                      MoveCase{"far_down", 3, 5, 20, 6, true, "\x1b[17B"},
                      MoveCase{"up_to_known_text", 2, 5, 1, 2, true, "\r\x1b[Af"},
                      // A line feed on the region's last row would scroll it, and a move
                      // down from inside the region stops at its margin.
                      MoveCase{"below_the_region", 24, 5, 25, 1, true, "\x1b[25;1H"},
                      MoveCase{"into_the_region_from_below", 25, 5, 24, 6, true, "\x1b[24;6H"},
                      MoveCase{"to_the_region_bottom", 23, 5, 24, 1, true, "\r\n"},
                      // Without exact line moves only escape sequences and backspaces.
                      MoveCase{"no_line_moves_next_row", 3, 5, 4, 1, false, "\x1b[4;1H"},
                      MoveCase{"no_line_moves_one_down", 3, 5, 4, 6, false, "\x1b[B"},
                      MoveCase{"no_line_moves_same_row", 3, 9, 3, 1, false, "\x1b[9D"},
                      MoveCase{"no_line_moves_back_one", 3, 9, 3, 9, false, "\b"}),
    [](const auto& info) { return std::string(info.param.name); });

// With a wrap pending terminals differ in where a relative move goes from;
// a carriage return takes every one of them to column 1.
TEST(RendererMoves, AfterTheLastColumnACarriageReturnFirst) {
  Rendered r;
  r.cursor(2, 70, CursorShape::underline);
  r.present();
  r.write(2, 79, "ab");
  EXPECT_EQ(r.edit([] {}, 2, 80), "\x1b[9Cab\r\x1b[79C");
  expect_shows_the_model(r);
}

// Random changes of every kind, each batch presented: the terminal that
// replays the bytes shows the model after every present, ends exactly like
// a fresh terminal given a full redraw, and never takes more bytes for a
// batch than that redraw.
TEST(RendererReplay, RandomChangesShowTheModelWithFewBytes) {
  for (const bool line_moves : {true, false}) {
    SCOPED_TRACE(line_moves ? "line moves" : "escape sequences only");
    std::mt19937 random(line_moves ? 11 : 12);
    const auto pick = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::string glyphs = "abc xyz?=+019 ";
    // One draw a statement, so that the changes come in the same order
    // whatever order a compiler evaluates arguments in.
    const auto glyph = [&] { return glyphs[static_cast<std::size_t>(pick(0, 13))]; };
    Rendered r(rows, columns, line_moves);
    for (int batch = 0; batch < 300; ++batch) {
      const int changes = pick(1, 6);
      for (int change = 0; change < changes; ++change) {
        switch (pick(0, 9)) {
          case 0:
            r.scroll(1, 24);
            break;
          case 1:
            if (pick(0, 9) == 0) {
              // Cells go out as they are written: what the batch drew before
              // the clear is not counted against the redraw of what follows.
              r.replay();
              r.blank(1, rows);
            } else {
              const int top = pick(1, rows);
              r.blank(top, std::min(rows, top + pick(0, 2)));
            }
            break;
          case 2: {
            const int row = pick(1, rows);
            const int column = pick(1, columns);
            const int length = pick(1, columns - column + 1);
            r.write(row, column, std::string(static_cast<std::size_t>(length), glyph()));
            break;
          }
          default: {
            const int row = pick(1, rows);
            const int column = pick(1, columns);
            r.write_cell(row, column, static_cast<std::uint8_t>(glyph()));
          }
        }
      }
      const CursorShape shape = pick(0, 2) == 0 ? CursorShape::hidden : CursorShape::underline;
      const int row = pick(1, 24);
      r.cursor(row, pick(1, columns), shape);
      const std::string sent = r.present() + r.wait();
      ASSERT_NO_FATAL_FAILURE(expect_shows_the_model(r)) << "batch " << batch;

      Rendered fresh(rows, columns, line_moves);
      for (int row = 1; row <= rows; ++row) fresh.write(row, 1, r.model_row(row));
      fresh.cursor(r.cursor_row(), r.cursor_column(), shape);
      const std::string redraw = fresh.present();
      EXPECT_EQ(r.terminal().screen_text(), fresh.terminal().screen_text());
      EXPECT_LE(sent.size(), redraw.size() + 40)
          << "batch " << batch << ": " << ::testing::PrintToString(sent);
    }
  }
}

// The same random changes on terminals smaller than the model, and resized
// now and then: after every present the terminal shows its part of the model.
TEST(RendererReplay, RandomChangesOnSmallerTerminals) {
  struct Size {
    int rows;
    int columns;
  };
  const Size sizes[] = {{15, 80}, {10, 40}, {25, 60}, {24, 80}, {2, 10}, {25, 80}, {30, 100}};
  std::mt19937 random(13);
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const std::string glyphs = "abc xyz?=+019 ";
  Rendered r(sizes[0].rows, sizes[0].columns);
  const auto glyph = [&] { return glyphs[static_cast<std::size_t>(pick(0, 13))]; };
  for (int batch = 0; batch < 700; ++batch) {
    if (batch % 100 == 99) {
      const Size& size = sizes[static_cast<std::size_t>(batch / 100 + 1) % std::size(sizes)];
      r.resize(size.rows, size.columns);
    }
    for (int change = pick(1, 4); change > 0; --change) {
      switch (pick(0, 5)) {
        case 0:
          r.scroll(1, 24);
          break;
        case 1:
          if (pick(0, 4) == 0) {
            r.blank(1, rows);
          } else {
            r.blank(pick(1, rows), rows);
          }
          break;
        default: {
          const int row = pick(1, rows);
          const int column = pick(1, columns);
          const int length = pick(1, columns - column + 1);
          r.write(row, column, std::string(static_cast<std::size_t>(length), glyph()));
        }
      }
    }
    // The cursor moves on by a row or two, as printing does, or jumps.
    const int row = pick(0, 3) == 0 ? pick(1, 24) : std::min(24, r.cursor_row() + pick(0, 2));
    const int column = pick(1, columns);
    r.cursor(row, column, pick(0, 1) == 0 ? CursorShape::hidden : CursorShape::underline);
    r.present();
    r.wait();
    ASSERT_NO_FATAL_FAILURE(expect_shows_the_model(r)) << "batch " << batch;
  }
}

// A terminal with fewer rows than the model shows the rows that end with the
// cursor's row, or those from the top while the cursor is within them;
// columns beyond its width are cut. Grown again, it shows the whole model.
TEST(RendererSmallerTerminal, ShowsTheRowsUpToTheCursor) {
  Rendered r;
  for (int row = 1; row <= 24; ++row) r.write(row, 1, "row " + std::to_string(row) + " text");
  r.cursor(24, 3, CursorShape::underline);
  r.present();
  r.resize(15, 6);
  for (int row = 1; row <= 15; ++row) {
    EXPECT_EQ(r.terminal().row_bytes(row), r.model_row(row + 9, 6)) << "row " << row;
  }
  EXPECT_EQ(std::pair(r.terminal().row(), r.terminal().column()), std::pair(15, 3));

  // The window scrolls while the terminal is small: the terminal follows.
  r.scroll(1, 24);
  r.write(24, 1, "? 12");
  r.cursor(24, 5, CursorShape::underline);
  r.present();
  for (int row = 1; row <= 15; ++row) {
    EXPECT_EQ(r.terminal().row_bytes(row), r.model_row(row + 9, 6)) << "row " << row;
  }
  EXPECT_EQ(std::pair(r.terminal().row(), r.terminal().column()), std::pair(15, 5));

  // The cursor near the top: the rows from the top.
  r.blank(1, rows);
  r.write(1, 1, "top");
  r.cursor(2, 1, CursorShape::underline);
  r.present();
  EXPECT_EQ(r.terminal().row_text(1), "top");
  EXPECT_EQ(r.terminal().row(), 2);

  // Lines printed below the terminal's last row bring the rows up with them.
  for (int row = 2; row <= 20; ++row) {
    r.write(row, 1, "line " + std::to_string(row));
    r.cursor(row + 1, 1, CursorShape::hidden);
    r.present();
  }
  for (int row = 1; row <= 15; ++row) {
    EXPECT_EQ(r.terminal().row_bytes(row), r.model_row(row + 6, 6)) << "row " << row;
  }

  r.resize(rows, columns);
  expect_shows_the_model(r);
}

struct BlankCase {
  const char* name;
  std::vector<int> text_rows;  // rows holding text before the blanking
  int top, bottom;
  std::string sent;
};

void PrintTo(const BlankCase& c, std::ostream* out) { *out << c.name; }

class RendererBlanking : public ::testing::TestWithParam<BlankCase> {};

// Rows blanked to the model's last row go with one erase below, from the
// first row that is not blank yet; others by an erase from column 1 each;
// blank rows cost nothing, nor does a clear of a blank screen. The cursor
// starts at row 3, column 1.
TEST_P(RendererBlanking, ErasesWhatIsNotBlankYetTheShortestWay) {
  const BlankCase& c = GetParam();
  Rendered r;
  for (const int row : c.text_rows) r.write(row, 1, "text");
  r.cursor(3, 1, CursorShape::underline);
  r.present();
  EXPECT_EQ(r.edit([&] { r.blank(c.top, c.bottom); }, 3, 1), c.sent);
  expect_shows_the_model(r);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RendererBlanking,
    ::testing::Values(
        BlankCase{"clear", {1, 24}, 1, rows, "\x1b[H\x1b[J\n\n"},
        BlankCase{"clear_from_the_first_row_with_text", {5, 24}, 1, rows, "\n\n\x1b[J\x1b[2A"},
        BlankCase{"clear_of_a_blank_screen", {}, 1, rows, ""},
        BlankCase{"to_the_end", {10, 12, 25}, 9, rows, "\x1b[7B\x1b[J\x1b[7A"},
        BlankCase{"rows_inside", {4, 5, 7}, 4, 6, "\n\x1b[K\n\x1b[K\x1b[2A"},
        BlankCase{"blank_rows_inside", {2, 7}, 3, 6, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The game's start clears the screen twice with nothing between: the second
// clear sends nothing.
// Blanks written at the start of a row go out as an erase to the row's end
// only where every cell after them shows blank: a glyph in the last column
// keeps them spaces, and the glyph stays.
TEST(RendererBlanking, NoEraseOverAGlyphFurtherOnTheRow) {
  for (const bool last_column_drawn : {true, false}) {
    SCOPED_TRACE(last_column_drawn ? "x in column 80" : "nothing after the blanks");
    Rendered r;
    r.write(5, 1, "abcde");
    if (last_column_drawn) r.write_cell(5, columns, 'x');
    r.cursor(5, 1, CursorShape::underline);
    r.present();
    const std::string sent = r.edit([&] { r.write(5, 1, "     "); }, 5, 1);
    EXPECT_EQ(sent.find("\x1b[K") == std::string::npos, last_column_drawn)
        << ::testing::PrintToString(sent);
    EXPECT_EQ(r.terminal().row_bytes(5)[columns - 1], last_column_drawn ? 'x' : ' ');
    expect_shows_the_model(r);
  }
}

TEST(RendererBlanking, SecondClearInARowSendsNothing) {
  Rendered r;
  r.write(4, 10, "earlier");
  r.present();
  r.blank(1, rows);
  EXPECT_EQ(r.present(), "\r\x1b[J");
  r.blank(1, rows);
  EXPECT_EQ(r.present(), "");
  r.write(1, 8, "title");
  EXPECT_EQ(r.present(), "\x1b[1;8Htitle");
  expect_shows_the_model(r);
}

struct VisibilityCase {
  const char* name;
  bool long_update;     // most of the screen drawn, far beyond one terminal read
  CursorShape after;    // the model's cursor after the update
  bool hidden_first;    // the update begins with a hide
  std::string at_wait;  // what settling the cursor before a wait sends
};

void PrintTo(const VisibilityCase& c, std::ostream* out) { *out << c.name; }

class RendererVisibility : public ::testing::TestWithParam<VisibilityCase> {};

// The cursor shown at a wait of the line editor; the program then prints,
// hiding the model's cursor while it does. A short update goes out in one
// write and shows no travel, so the hide is sent only if the program then
// waits with the cursor hidden; a long one is hidden over.
TEST_P(RendererVisibility, HiddenOnlyOverLongUpdatesAndAtWaits) {
  const VisibilityCase& c = GetParam();
  Rendered r;
  r.cursor(3, 3, CursorShape::underline);
  r.present();
  r.cursor(3, 3, CursorShape::hidden);
  const int last_row = c.long_update ? 20 : 3;
  for (int row = 3; row <= last_row; ++row) r.write(row, 1, std::string(70, 'x'));
  r.cursor(last_row + 1, 3, c.after);
  const std::string sent = r.present();
  EXPECT_EQ(sent.starts_with("\x1b[?25l"), c.hidden_first) << sent;
  EXPECT_EQ(r.wait(), c.at_wait);
  expect_shows_the_model(r);
  EXPECT_EQ(r.terminal().faults(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Updates, RendererVisibility,
    ::testing::Values(VisibilityCase{"short_then_shown", false, CursorShape::underline, false, ""},
                      VisibilityCase{"short_then_hidden", false, CursorShape::hidden, false,
                                     "\x1b[?25l"},
                      VisibilityCase{"long_then_shown", true, CursorShape::underline, true, ""},
                      VisibilityCase{"long_then_hidden", true, CursorShape::hidden, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct GiveBackCase {
  const char* name;
  bool scrolled;      // the text window's scroll region was set
  CursorShape shape;  // the cursor at the end
  std::string sent;
};

void PrintTo(const GiveBackCase& c, std::ostream* out) { *out << c.name; }

class RendererGiveBack : public ::testing::TestWithParam<GiveBackCase> {};

// At the end the terminal gets back only what the game changed and it does
// not have yet: the whole screen scrolling, the cursor shown, its own shape.
// The bytes for the crash path, sent from wherever the terminal stands, hold
// every step.
TEST_P(RendererGiveBack, SendsOnlyWhatTheTerminalLacks) {
  const GiveBackCase& c = GetParam();
  Drawing renderer;
  renderer.set_line_moves(true);
  TerminalModel terminal(rows, columns);
  renderer.blank_rows(1, rows);
  if (c.scrolled) renderer.scroll_rows(1, 24);
  renderer.set_cursor(24, 1);
  renderer.set_cursor_shape(CursorShape::underline);
  renderer.present();
  renderer.set_cursor_shape(c.shape);
  renderer.present();
  renderer.before_wait();
  terminal.feed(renderer.take_bytes());
  EXPECT_EQ(renderer.crash_bytes(),
            "\x1b"
            "7\x1b[r\x1b"
            "8\x1b[?25h\x1b[0 q");
  renderer.end();
  const std::string sent = renderer.take_bytes();
  EXPECT_EQ(sent, c.sent);
  terminal.feed(sent);
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_TRUE(terminal.whole_screen_scrolls());
  EXPECT_EQ(terminal.shapes().back(), "0");
  EXPECT_EQ(std::pair(terminal.row(), terminal.column()), std::pair(24, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RendererGiveBack,
    ::testing::Values(GiveBackCase{"scrolled_shown", true, CursorShape::underline,
                                   "\x1b"
                                   "7\x1b[r\x1b"
                                   "8\x1b[0 q"},
                      GiveBackCase{"scrolled_hidden", true, CursorShape::hidden,
                                   "\x1b"
                                   "7\x1b[r\x1b"
                                   "8\x1b[?25h\x1b[0 q"},
                      GiveBackCase{"not_scrolled_shown", false, CursorShape::underline,
                                   "\x1b[0 q"}),
    [](const auto& info) { return std::string(info.param.name); });

// After a resize the terminal's screen may hold anything: it is cleared and
// drawn again from the cells, clipped to its size, each row in the fewest
// bytes; grown again, it shows the whole model, the row below the text
// window where it was.
TEST(RendererRepaint, AfterAResizeTheCellsClippedThenWhole) {
  Rendered r;
  r.write_cell(1, 1, 'y');
  r.write_cell(2, 5, 'z');
  r.write_cell(24, 2, 'w');
  r.write_cell(25, 2, 'v');
  r.scroll(1, 24);  // y scrolls away, z moves to row 1, w to 23
  r.write_cell(1, 10, 'a');
  r.write_cell(1, 50, 'b');
  r.write_cell(12, 1, 'c');
  r.write_cell(2, 3, 'd');
  r.present();
  const std::string smaller = r.resize(10, 40);
  EXPECT_TRUE(smaller.starts_with("\x1b[r\x1b[H\x1b[2J\x1b[4Cz\x1b[4Ca\r\n  d"))
      << ::testing::PrintToString(smaller);
  EXPECT_EQ(smaller.find('b'), std::string::npos) << "column 50 lies outside 40 columns";
  EXPECT_EQ(smaller.find('c'), std::string::npos) << "row 12 lies outside 10 rows";
  expect_shows_the_model(r);
  const std::string grown = r.resize(rows, columns);
  EXPECT_NE(grown.find("\x1b[4Cz\x1b[4Ca\x1b[39Cb"), std::string::npos)
      << ::testing::PrintToString(grown);
  EXPECT_NE(grown.find("\r\x1b[10Bc"), std::string::npos) << ::testing::PrintToString(grown);
  EXPECT_TRUE(grown.ends_with("\x1b[11Bw\r\n\n v")) << ::testing::PrintToString(grown);
  expect_shows_the_model(r);
}

// A line typed along a terminal narrower than the model: the cursor's column
// stays in view, the view moving by half the terminal's width at a time, so
// only two keys of the row redraw the screen; widened, the terminal shows
// the whole model again.
TEST(RendererSmallerTerminal, KeepsTheCursorsColumnInView) {
  Rendered r(rows, 40);
  r.write(5, 1, "? ");
  r.cursor(5, 3, CursorShape::underline);
  r.present();
  int redraws = 0;
  for (int column = 3; column < columns; ++column) {
    r.write_cell(5, column, static_cast<std::uint8_t>('a' + column % 26));
    r.cursor(5, column + 1, CursorShape::underline);
    const std::string sent = r.present();
    if (sent.size() > 1) ++redraws;
    ASSERT_NO_FATAL_FAILURE(expect_shows_the_model(r)) << "column " << column;
  }
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(r.renderer().first_column_shown(), 41);
  r.cursor(5, 10, CursorShape::underline);
  r.present();
  expect_shows_the_model(r);
  r.cursor(5, 80, CursorShape::underline);
  r.present();
  r.resize(rows, columns);
  expect_shows_the_model(r);
  EXPECT_EQ(r.terminal().row_text(5), r.model_row(5).substr(0, 79));
}

// The renderer as the terminal makes it at start (an 80 by 25 terminal, CR
// and LF passed on as sent), and the bytes of one action at a time. After
// each action a marker glyph goes to the output, where it leaves the
// terminal's cursor unknown, then into a cell away from column 1, reached by
// the absolute move: every action starts from just after that cell, as after
// any earlier output. What the marker's present sends after its cell counts
// for the next action.
class AtStart {
 public:
  explicit AtStart(bool utf8 = true, bool linux_console = false)
      : renderer_(RendererSetup{utf8, linux_console, std::nullopt}) {
    renderer_.set_terminal_size(rows, columns);
    renderer_.set_line_moves(true);
  }

  Drawing& renderer() { return renderer_; }

  std::string sent_by(const std::function<void(Drawing&)>& action) {
    action(renderer_);
    marker_ = marker_ == '#' ? '%' : '#';
    renderer_.output_byte(marker_);
    renderer_.write_cell(marker_row, marker_column, marker_);
    renderer_.present();
    const std::string bytes = std::exchange(later_, {}) + renderer_.take_bytes();
    const std::string end = static_cast<char>(marker_) + std::string(marker_move);
    const auto cut = bytes.rfind(end);
    later_ = bytes.substr(cut + end.size() + 1);
    return bytes.substr(0, cut);
  }
  // The bytes since the last marker's cell, the action's included.
  std::string sent_since(const std::function<void(Drawing&)>& action) {
    action(renderer_);
    return std::exchange(later_, {}) + renderer_.take_bytes();
  }

  static constexpr int marker_row = 25;
  static constexpr int marker_column = 40;
  static constexpr std::string_view marker_move = "\x1b[25;40H";
  // Where sent_by leaves the terminal's cursor: just after the marker.
  static constexpr std::string_view after_marker = "\x1b[25;41H";

 private:
  Drawing renderer_;
  std::uint8_t marker_ = '#';
  std::string later_;
};

// A cursor move that the renderer makes more cheaply than the bytes a test
// once pinned: replayed from the same place, both leave the same screen and
// cursor, and the new bytes are fewer.
void expect_same_or_cheaper(std::string_view sent, std::string_view pinned,
                            std::string_view from = AtStart::after_marker) {
  if (sent == pinned) return;
  EXPECT_LT(sent.size(), pinned.size())
      << "sent " << ::testing::PrintToString(std::string(sent)) << "\npinned "
      << ::testing::PrintToString(std::string(pinned));
  TerminalModel now(rows, columns);
  TerminalModel then(rows, columns);
  now.feed(from);
  then.feed(from);
  now.feed(sent);
  then.feed(pinned);
  EXPECT_EQ(now.screen_text(), then.screen_text());
  EXPECT_EQ(std::pair(now.row(), now.column()), std::pair(then.row(), then.column()))
      << ::testing::PrintToString(std::string(sent));
  EXPECT_EQ(now.wrap_pending(), then.wrap_pending());
  EXPECT_EQ(now.faults(), then.faults());
}

// The text between the cursor moves (ESC [ row ; column H).
std::string without_moves(std::string_view sent) {
  std::string text;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent.substr(i, 2) == "\x1b[") {
      const auto end = sent.find('H', i);
      if (end != std::string_view::npos &&
          sent.substr(i + 2, end - i - 2).find_first_not_of("0123456789;") ==
              std::string_view::npos) {
        i = end;
        continue;
      }
    }
    text += sent[i];
  }
  return text;
}

struct CellCase {
  const char* name;
  std::vector<std::array<int, 3>> writes;  // row, column, byte
  std::string sent;
};

void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }

class RendererCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(RendererCells, SendsOnlyWhatChangedWithMovesOnlyWhereNeeded) {
  AtStart start;
  const std::string sent = start.sent_by([&](Drawing& r) {
    for (const auto& [row, column, byte] : GetParam().writes) {
      r.write_cell(row, column, static_cast<std::uint8_t>(byte));
    }
  });
  expect_same_or_cheaper(sent, GetParam().sent, "");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, RendererCells,
    ::testing::Values(
        CellCase{"contiguous", {{3, 5, 'A'}, {3, 6, 'B'}}, "\x1b[3;5HAB"},
        CellCase{"unchanged_cell_skipped", {{3, 5, 'A'}, {3, 5, 'A'}}, "\x1b[3;5HA"},
        CellCase{"changed_cell_rewritten", {{3, 5, 'A'}, {3, 5, 'B'}}, "\x1b[3;5HA\x1b[3;5HB"},
        CellCase{"gap_moves", {{3, 5, 'A'}, {3, 7, 'B'}}, "\x1b[3;5HA\x1b[3;7HB"},
        // The same glyph again is cheaper than a move over it.
        CellCase{"unchanged_cell_under_the_cursor_rewritten",
                 {{3, 6, 'B'}, {3, 5, 'A'}, {3, 6, 'B'}, {3, 7, 'C'}},
                 "\x1b[3;6HB\x1b[3;5HABC"},
        CellCase{"column_1_of_the_same_row", {{3, 5, 'A'}, {3, 1, 'B'}}, "\x1b[3;5HA\rB"},
        CellCase{"column_1_of_the_next_row", {{3, 5, 'A'}, {4, 1, 'B'}}, "\x1b[3;5HA\r\nB"},
        CellCase{"column_1_two_rows_down", {{3, 5, 'A'}, {5, 1, 'B'}}, "\x1b[3;5HA\x1b[5;1HB"},
        CellCase{"column_1_of_the_row_above", {{3, 5, 'A'}, {2, 1, 'B'}}, "\x1b[3;5HA\x1b[2;1HB"},
        CellCase{"column_2_of_the_next_row", {{3, 5, 'A'}, {4, 2, 'B'}}, "\x1b[3;5HA\x1b[4;2HB"},
        CellCase{"to_the_last_row", {{24, 5, 'A'}, {25, 1, 'B'}}, "\x1b[24;5HA\r\nB"},
        // After the last column the terminal's own wrap is never relied on.
        CellCase{"last_column_then_next_row", {{2, 80, 'A'}, {3, 1, 'B'}}, "\x1b[2;80HA\x1b[3;1HB"},
        CellCase{"outside_the_screen", {{26, 1, 'A'}, {1, 81, 'B'}, {0, 1, 'C'}, {1, 0, 'D'}}, ""},
        CellCase{"glyphs_not_controls",
                 {{1, 1, 27}, {1, 2, 7}, {1, 3, 13}, {1, 4, 0}},
                 "\x1b[1;1H\u2190\u2022\u266a "}),
    [](const auto& info) { return std::string(info.param.name); });

// No byte of a cell ever reaches the terminal as a control: with UTF-8 or
// without, all 256 bytes come out as printable text between the moves.
TEST(RendererGlyphs, NoCellByteActsAsAControl) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    AtStart start(utf8);
    // From column 2 on and on rows seven apart, so that every move is the
    // absolute one and a CR or LF in the text could only have come from a
    // glyph.
    const std::string sent = start.sent_by([&](Drawing& r) {
      for (int byte = 0; byte < 256; ++byte) {
        r.write_cell(1 + 7 * (byte / 64), 2 + byte % 64, static_cast<std::uint8_t>(byte));
      }
    });
    const std::string text = without_moves(sent);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      EXPECT_FALSE(c < 0x20 || c == 0x7f) << "control byte " << int(c) << " at " << i;
      if (!utf8) {
        EXPECT_LT(c, 0x80) << "non-ASCII byte " << int(c) << " at " << i;
      }
      // C1 controls in UTF-8 are C2 80 to C2 9F.
      if (c == 0xc2 && i + 1 < text.size()) {
        EXPECT_FALSE(static_cast<unsigned char>(text[i + 1]) < 0xa0) << "C1 control at " << i;
      }
    }
  }
}

TEST(RendererGlyphs, PictureOfTheByteOrQuestionMark) {
  struct Case {
    bool utf8;
    std::uint8_t byte;
    std::string shown;
  };
  for (const Case& c : {Case{true, 1, "\u263a"}, Case{true, 128, "\u00c7"},
                        Case{true, 127, "\u2302"}, Case{true, 'q', "q"}, Case{false, 1, "?"},
                        Case{false, 128, "?"}, Case{false, 'q', "q"}, Case{false, 0, " "}}) {
    SCOPED_TRACE((c.utf8 ? "UTF-8 " : "ASCII ") + std::to_string(c.byte));
    AtStart start(c.utf8);
    EXPECT_EQ(start.sent_by([&](Drawing& r) { r.write_cell(2, 2, c.byte); }),
              "\x1b[2;2H" + c.shown);
  }
}

// A terminal of another character set gets each glyph as the host's table
// gives it, in the cells and in a move right over cells it already shows.
TEST(RendererGlyphs, ATerminalOfAnotherCharacterSetGetsTheTablesBytes) {
  GlyphBytes latin1;
  latin1.fill("?");
  for (int byte = 0x20; byte < 0x7f; ++byte) latin1[byte] = std::string(1, static_cast<char>(byte));
  latin1[0x82] = "\xe9";  // e acute
  latin1[0x81] = "\xfc";  // u diaeresis
  Drawing renderer(RendererSetup{false, false, latin1});
  renderer.set_terminal_size(rows, columns);
  renderer.set_line_moves(true);
  renderer.set_cursor_shape(CursorShape::underline);
  renderer.write_cell(2, 1, 0x82);
  renderer.write_cell(2, 2, 0x81);
  renderer.write_cell(2, 3, 0xb0);  // a shade the set lacks
  renderer.set_cursor(2, 4);
  renderer.present();
  EXPECT_TRUE(without_moves(renderer.take_bytes()).starts_with("\xe9\xfc?\x1b"));
  // From column 1 to column 3 the two glyphs again are the cheapest way.
  renderer.set_cursor(2, 1);
  renderer.present();
  renderer.take_bytes();
  renderer.set_cursor(2, 3);
  renderer.present();
  EXPECT_EQ(renderer.take_bytes(), "\xe9\xfc");
}

struct ScreenStep {
  const char* name;
  std::function<void(Drawing&)> action;
  std::string sent;
};

// One renderer through all the steps, in order: each step starts where the
// one before left the terminal's cursor and scroll region.
TEST(RendererClearAndScroll, KeepTheLastRowInPlace) {
  AtStart start;
  const ScreenStep steps[] = {
      {"clear", [](Drawing& r) { r.blank_rows(1, 25); }, "\x1b[H\x1b[2J"},
      // Only rows 1 to 24 scroll: the region is set to them, the scroll is a
      // line feed on the region's last row.
      {"first_scroll", [](Drawing& r) { r.scroll_rows(1, 24); }, "\x1b[1;24r\x1b[24;1H\n"},
      {"two_scrolls",
       [](Drawing& r) {
         r.scroll_rows(1, 24);
         r.scroll_rows(1, 24);
       },
       "\x1b[24;1H\n\n"},
      {"scroll_from_inside_the_row",
       [](Drawing& r) {
         r.write_cell(24, 3, 'x');
         r.scroll_rows(1, 24);
       },
       "\x1b[24;3Hx\r\n"},
      // A line feed on the region's last row would scroll it.
      {"below_the_region",
       [](Drawing& r) {
         r.write_cell(24, 3, 'y');
         r.write_cell(25, 1, 'z');
       },
       "\x1b[24;3Hy\x1b[25;1Hz"},
      {"inside_the_region",
       [](Drawing& r) {
         r.write_cell(5, 3, 'y');
         r.write_cell(6, 1, 'z');
       },
       "\x1b[5;3Hy\r\nz"},
      {"erase_a_row",
       [](Drawing& r) {
         r.write_cell(6, 5, 'w');
         r.blank_rows(6, 6);
       },
       "\x1b[6;5Hw\r\x1b[2K"},
      {"rows_already_blank_need_no_erasing", [](Drawing& r) { r.blank_rows(3, 4); }, ""},
  };
  std::string before;
  for (const ScreenStep& step : steps) {
    SCOPED_TRACE(step.name);
    const std::string sent = start.sent_by(step.action);
    expect_same_or_cheaper(sent, step.sent, before);
    before += sent;
    before += AtStart::after_marker;
  }
}

struct ShapeCase {
  bool linux_console;
  CursorShape shape;
  std::string shown;
  std::string reset;
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
  *out << (c.linux_console ? "linux " : "xterm ") << static_cast<int>(c.shape);
}

class RendererCursorShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(RendererCursorShape, ShownAtTheModelsCursorAndResetWhenGivenBack) {
  const ShapeCase& c = GetParam();
  AtStart start(true, c.linux_console);
  EXPECT_EQ(start.sent_by([&](Drawing& r) {
    r.set_cursor(5, 7);
    r.set_cursor_shape(c.shape);
    r.present();
  }),
            c.shown);
  const std::string given_back = start.sent_since([](Drawing& r) {
    r.set_cursor(6, 2);
    r.end();
    r.write_cell(AtStart::marker_row, 1, '!');
  });
  // A shown cursor went back to the model's cursor after the last present.
  // No scroll region was set, and a shown cursor needs no show.
  const bool hidden = c.shape == CursorShape::hidden;
  expect_same_or_cheaper(given_back, std::string(hidden ? "" : "\x1b[5;7H") + "\x1b[6;2H" +
                                         (hidden ? "\x1b[?25h" : "") + c.reset + "\x1b[25;1H!");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RendererCursorShape,
    ::testing::Values(
        ShapeCase{false, CursorShape::underline, "\x1b[5;7H\x1b[?25h\x1b[3 q", "\x1b[0 q"},
        ShapeCase{false, CursorShape::half_block, "\x1b[5;7H\x1b[?25h\x1b[1 q", "\x1b[0 q"},
        ShapeCase{true, CursorShape::underline, "\x1b[5;7H\x1b[?25h\x1b[?2c", "\x1b[?0c"},
        ShapeCase{true, CursorShape::half_block, "\x1b[5;7H\x1b[?25h\x1b[?4c", "\x1b[?0c"},
        // A cursor the game never showed keeps whatever shape the user chose.
        ShapeCase{false, CursorShape::hidden, "", ""}),
    [](const auto& info) {
      return std::string(info.param.linux_console ? "linux" : "xterm") + "_" +
             std::to_string(static_cast<int>(info.param.shape));
    });

struct CursorStep {
  const char* name;
  // H, U, B: ask for the hidden, underline or block cursor; P: present; a
  // small letter: that glyph into row 3, column 3.
  std::string_view script;
  std::string sent;
};

// What reaches the terminal is the net change between two presents: a hide
// and a show in between cancel out, a hide waits for a wait (a short update
// shows no travel), and a shape is sent only when it is not the one last
// sent. The model's
// cursor stands just after the marker, so the marker needs no move back.
TEST(RendererCursorChange, OnlyTheNetChangeIsSentAtPresent) {
  AtStart start;
  start.renderer().set_cursor(AtStart::marker_row, AtStart::marker_column + 1);
  const CursorStep steps[] = {
      {"first_show", "UP", "\x1b[25;41H\x1b[?25h\x1b[3 q"},
      {"hide_and_show_cancel_out", "HxUP", "\x1b[3;3Hx\x1b[25;41H"},
      {"short_update_keeps_it_shown", "HyP", "\x1b[3;3Hy"},
      {"hidden_again_sends_nothing", "HPHP", ""},
      {"shown_again_where_it_is_to_stand", "UP", "\x1b[25;41H"},
      {"shape_change_while_shown", "BPUP", "\x1b[1 q\x1b[3 q"},
      {"shape_changed_while_kept_shown", "HPBP", "\x1b[1 q"},
      {"shown_twice", "BPBP", ""},
  };
  const auto run = [](Drawing& r, std::string_view script) {
    for (const char c : script) {
      switch (c) {
        case 'H':
          r.set_cursor_shape(CursorShape::hidden);
          break;
        case 'U':
          r.set_cursor_shape(CursorShape::underline);
          break;
        case 'B':
          r.set_cursor_shape(CursorShape::half_block);
          break;
        case 'P':
          r.present();
          break;
        default:
          r.write_cell(3, 3, static_cast<std::uint8_t>(c));
      }
    }
  };
  std::string before;
  for (const CursorStep& step : steps) {
    SCOPED_TRACE(step.name);
    const std::string sent = start.sent_by([&](Drawing& r) { run(r, step.script); });
    expect_same_or_cheaper(sent, step.sent, before);
    before += sent;
    before += AtStart::after_marker;
  }
  // A repaint hides the cursor while it draws and shows it again after, in
  // the shape the terminal still has: nothing more follows the show.
  const std::string repaint = start.sent_since([](Drawing& r) {
    r.redraw();
    r.present();
  });
  EXPECT_TRUE(repaint.starts_with("\x1b[?25l\x1b[r\x1b[H\x1b[2J")) << repaint;
  EXPECT_NE(repaint.find("\x1b[2J\n\n  y"), std::string::npos) << repaint;
  EXPECT_TRUE(repaint.ends_with("\x1b[?25h")) << repaint;
  EXPECT_EQ(repaint.find(" q"), std::string::npos) << repaint;
  EXPECT_EQ(start.sent_by([](Drawing&) {}), "");
}

}  // namespace
}  // namespace ninthwise
