// The screen model's cells: what a scroll and a blank leave, and changes
// outside the cells ignored.
#include "terminal/cells.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

struct RowsCase {
  const char* name;
  std::function<void(Cells&)> change;
  std::vector<std::string> rows;
};

void PrintTo(const RowsCase& c, std::ostream* out) { *out << c.name; }

class CellsRows : public ::testing::TestWithParam<RowsCase> {};

// A scroll moves only its rows and blanks its last; a blank takes its rows
// whole; bounds beyond the cells are cut to them.
TEST_P(CellsRows, AfterTheChange) {
  Cells cells = lettered();
  GetParam().change(cells);
  std::vector<std::string> rows;
  for (int row = 1; row <= cells.height(); ++row) rows.push_back(row_of(cells, row));
  EXPECT_EQ(rows, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CellsRows,
    ::testing::Values(
        RowsCase{"scroll_inside", [](Cells& c) { c.scroll(2, 3); }, {"aaa", "ccc", "   ", "ddd"}},
        RowsCase{"scroll_beyond", [](Cells& c) { c.scroll(0, 9); }, {"bbb", "ccc", "ddd", "   "}},
        RowsCase{"scroll_one_row", [](Cells& c) { c.scroll(4, 4); }, {"aaa", "bbb", "ccc", "   "}},
        RowsCase{"blank_inside", [](Cells& c) { c.blank(2, 3); }, {"aaa", "   ", "   ", "ddd"}},
        RowsCase{"blank_beyond", [](Cells& c) { c.blank(3, 9); }, {"aaa", "bbb", "   ", "   "}}),
    [](const auto& info) { return std::string(info.param.name); });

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
