// The screen model's cells and cursor: the one copy of them, which the host
// keeps and every display of it reads. No I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/platform.hpp"

namespace ninthwise {

class Cells {
 public:
  // The model's size, fixed for the run. Every cell starts blank.
  Cells(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Rows and columns 1-based. A change outside the cells is ignored, and a
  // cell outside them reads blank.
  std::uint8_t at(int row, int column) const;
  void write(int row, int column, std::uint8_t byte);
  // Rows top + 1 to bottom move up one row; row bottom becomes blank.
  void scroll(int top, int bottom);
  void blank(int top, int bottom);

  // The cursor, kept within the cells; row and column 0 until it is first
  // placed.
  void set_cursor(int row, int column);
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  // Its shape, none until the console first sets one.
  void set_cursor_shape(CursorShape shape) { shape_ = shape; }
  std::optional<CursorShape> cursor_shape() const { return shape_; }
  // The cursor is shown: a shape was set, and it is not hidden.
  bool cursor_shown() const { return shape_.value_or(CursorShape::hidden) != CursorShape::hidden; }

 private:
  bool inside(int row, int column) const;
  std::size_t index(int row, int column) const;

  int width_;
  int height_;
  std::vector<std::uint8_t> bytes_;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::optional<CursorShape> shape_;
};

}  // namespace ninthwise
