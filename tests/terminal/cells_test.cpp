// The screen model's cells: what a scroll and a blank leave, and changes
// outside the cells ignored.
#include "terminal/cells.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ninthwise {
namespace {

std::string row_of(const Cells& cells, int row) {
  std::string text;
  for (int column = 1; column <= cells.width(); ++column) {
    text += static_cast<char>(cells.at(row, column));
  }
  return text;
}

// Rows 1 to 4 hold "aaa" to "ddd".
Cells lettered() {
  Cells cells(3, 4);
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 3; ++column) {
      cells.write(row, column, static_cast<std::uint8_t>('a' + row - 1));
    }
  }
  return cells;
}

TEST(Cells, ScrollMovesOnlyItsRowsAndBlanksTheLast) {
  Cells cells = lettered();
  cells.scroll(2, 3);
  EXPECT_EQ(row_of(cells, 1), "aaa");
  EXPECT_EQ(row_of(cells, 2), "ccc");
  EXPECT_EQ(row_of(cells, 3), "   ");
  EXPECT_EQ(row_of(cells, 4), "ddd");
  // Bounds beyond the cells are cut to them.
  cells.scroll(0, 9);
  EXPECT_EQ(row_of(cells, 1), "ccc");
  EXPECT_EQ(row_of(cells, 3), "ddd");
  EXPECT_EQ(row_of(cells, 4), "   ");
}

TEST(Cells, BlankTakesItsRowsWhole) {
  Cells cells = lettered();
  cells.blank(2, 3);
  EXPECT_EQ(row_of(cells, 1), "aaa");
  EXPECT_EQ(row_of(cells, 2), "   ");
  EXPECT_EQ(row_of(cells, 3), "   ");
  EXPECT_EQ(row_of(cells, 4), "ddd");
}

TEST(Cells, OutsideIsIgnoredAndReadsBlank) {
  Cells cells = lettered();
  for (const auto& [row, column] : {std::pair{0, 1}, {5, 1}, {1, 0}, {1, 4}}) {
    cells.write(row, column, 'x');
    EXPECT_EQ(cells.at(row, column), ' ') << row << "," << column;
  }
  EXPECT_EQ(row_of(cells, 1), "aaa");
  EXPECT_EQ(row_of(cells, 4), "ddd");
  EXPECT_EQ(cells.cursor_row(), 0) << "not placed yet";
  EXPECT_FALSE(cells.cursor_shape().has_value());
  cells.set_cursor(9, -3);
  EXPECT_EQ(cells.cursor_row(), 4);
  EXPECT_EQ(cells.cursor_column(), 1);
}

}  // namespace
}  // namespace ninthwise
