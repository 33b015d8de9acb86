// What a terminal of this size shows after the bytes it was sent: enough of a
// VT100 for every sequence the terminal writer uses, and a record of anything
// else, of each cursor move that a CR or CR LF would have done, and of the
// cursor's shapes and visibility. Every byte goes to an independent terminal
// as well; the first place where it shows otherwise (a cell, the cursor once
// its place is known, whether it is shown) is a fault too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/independent_terminal.hpp"

namespace ninthwise::testing {

class TerminalModel {
 public:
  TerminalModel(int rows, int columns);

  void feed(std::string_view bytes);

  // A row as cell bytes; a glyph with no byte of its own shows as '?'.
  std::string row_bytes(int row) const;
  // The row without its trailing blanks.
  std::string row_text(int row) const;
  std::string screen_text() const;

  int row() const { return row_; }
  int column() const { return column_; }
  bool wrap_pending() const { return wrap_pending_; }
  bool cursor_visible() const { return visible_; }
  bool whole_screen_scrolls() const { return top_ == 1 && bottom_ == rows_; }
  int shows() const { return shows_; }
  const std::vector<std::string>& shapes() const { return shapes_; }
  const std::vector<std::string>& faults() const { return faults_; }
  // Moves to column 1 of the cursor's row, or of the next row where a line
  // feed would not scroll, sent as a whole escape sequence.
  const std::vector<std::string>& long_moves() const { return long_moves_; }

 private:
  char32_t& cell(int row, int column);
  char32_t cell(int row, int column) const;
  void fault(std::string what) { faults_.push_back(std::move(what)); }
#ifndef NINTHWISE_NO_INDEPENDENT_TERMINAL
  void compare_with_independent();
#endif

  std::size_t take(std::string_view bytes);
  std::size_t take_glyph(std::string_view bytes);
  void line_feed();
  std::size_t take_escape(std::string_view bytes);
  std::size_t take_control_sequence(std::string_view bytes);
  void relative_move(char direction, int count);
  void note_long_move(int row, int column);

  int rows_;
  int columns_;
#ifndef NINTHWISE_NO_INDEPENDENT_TERMINAL
  IndependentTerminal independent_;
  bool disagreed_ = false;  // with the independent terminal, reported once
#endif
  std::u32string cells_;
  std::string pending_;
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  bool known_ = false;  // where the cursor starts is not known until a move
  std::pair<int, int> saved_{1, 1};
  int top_ = 1;
  int bottom_ = rows_;
  bool visible_ = true;
  int shows_ = 0;
  std::vector<std::string> shapes_;
  std::vector<std::string> faults_;
  std::vector<std::string> long_moves_;
};

}  // namespace ninthwise::testing
