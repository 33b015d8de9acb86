// The screen model's cells and cursor.
#include "terminal/cells.hpp"

#include <algorithm>

namespace ninthwise {

namespace {

constexpr std::uint8_t blank_byte = ' ';

}  // namespace

// Both sizes are at least 1, so there is always a cell and the clamps in set_cursor have valid
// bounds. The vector's size uses the members, which are declared, and so set, before it.
Cells::Cells(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      bytes_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), blank_byte) {}

bool Cells::inside(int row, int column) const {
  return row >= 1 && row <= height_ && column >= 1 && column <= width_;
}

// Row by row from 0: at width 80, row 2, column 3 is 1 * 80 + 2 = 82. Nothing is checked here;
// callers test or clamp first.
std::size_t Cells::index(int row, int column) const {
  return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) +
         static_cast<std::size_t>(column - 1);
}

std::uint8_t Cells::at(int row, int column) const {
  return inside(row, column) ? bytes_[index(row, column)] : blank_byte;
}

void Cells::write(int row, int column, std::uint8_t byte) {
  if (inside(row, column)) bytes_[index(row, column)] = byte;
}

void Cells::scroll(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, height_);
  if (top > bottom) return;
  const auto row_start = [this](int row) {
    return bytes_.begin() + static_cast<std::ptrdiff_t>(index(row, 1));
  };
  // The copy runs forward onto an earlier place, so the overlap does no harm. With top equal to
  // bottom it copies nothing, and the row is only blanked.
  std::copy(row_start(top) + width_, row_start(bottom) + width_, row_start(top));
  std::fill_n(row_start(bottom), width_, blank_byte);
}

void Cells::blank(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, height_);
  if (top > bottom) return;
  std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(index(top, 1)),
            bytes_.begin() + static_cast<std::ptrdiff_t>(index(bottom, 1)) + width_, blank_byte);
}

void Cells::set_cursor(int row, int column) {
  cursor_row_ = std::clamp(row, 1, height_);
  cursor_column_ = std::clamp(column, 1, width_);
}

}  // namespace ninthwise
