// The small terminal that replays what the terminal writer sends.
#include "support/terminal_model.hpp"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "terminal/code_page.hpp"

namespace ninthwise::testing {

// Replays the bytes sent to a terminal on a grid of glyphs, keeping the cursor, scroll region,
// pending wrap and cursor visibility as it goes. feed() queues bytes and calls take(), which hands
// escape sequences and glyphs to their own handlers; each answers the length it used, or 0 to wait
// for more bytes. Sequences the model does not expect are passed to fault() and the replay goes
// on. Unless compiled out, an independent terminal gets the same bytes, and the two screens are
// compared after each feed.
TerminalModel::TerminalModel(int rows, int columns)
    : rows_(rows),
      columns_(columns),
#ifndef NINTHWISE_NO_INDEPENDENT_TERMINAL
      independent_(rows, columns),
#endif
      cells_(static_cast<std::size_t>(rows * columns), U' ') {
}

void TerminalModel::feed(std::string_view bytes) {
  pending_ += bytes;
  std::size_t used = 0;
  while (used < pending_.size()) {
    const std::size_t length = take(std::string_view(pending_).substr(used));
    // If a feed ends in ESC [ 1 2, those four bytes stay in pending_ until a later feed brings the
    // final byte.
    if (length == 0) break;  // the rest is an unfinished sequence
    used += length;
  }
  pending_.erase(0, used);
#ifndef NINTHWISE_NO_INDEPENDENT_TERMINAL
  // Gets only the new bytes, not pending_, because it keeps its own unfinished sequences and would
  // otherwise read them twice.
  independent_.feed(bytes);
  compare_with_independent();
#endif
}

#ifndef NINTHWISE_NO_INDEPENDENT_TERMINAL
namespace {

std::string code_point(char32_t glyph) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(glyph));
  return text;
}

std::string place(int row, int column) {
  return std::to_string(row) + ";" + std::to_string(column);
}

}  // namespace

void TerminalModel::compare_with_independent() {
  // Only the first difference is reported, since one wrong cell would show up again after every
  // later feed.
  if (disagreed_) return;
  const auto disagree = [this](std::string what) {
    disagreed_ = true;
    fault("the independent terminal shows " + what);
  };
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      const char32_t theirs = independent_.glyph(row, column);
      if (theirs != cell(row, column)) {
        return disagree(code_point(theirs) + " at " + place(row, column) + ", this one " +
                        code_point(cell(row, column)));
      }
    }
  }
  // The cursor is compared only once known_ is set, as an absolute move does; before that its
  // position is an assumption.
  if (known_ && (independent_.row() != row_ || independent_.column() != column_)) {
    return disagree("the cursor at " + place(independent_.row(), independent_.column()) +
                    ", this one at " + place(row_, column_));
  }
  if (independent_.cursor_visible() != visible_) {
    return disagree(std::string("the cursor ") +
                    (independent_.cursor_visible() ? "shown" : "hidden"));
  }
}
#endif

std::string TerminalModel::row_bytes(int row) const {
  std::string bytes;
  for (int column = 1; column <= columns_; ++column) {
    const auto byte = byte_of_glyph(cell(row, column));
    // A glyph with no code page byte becomes '?', so a row still gives one byte per column.
    bytes += byte ? static_cast<char>(*byte) : '?';
  }
  return bytes;
}

std::string TerminalModel::row_text(int row) const {
  std::string text = row_bytes(row);
  // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TerminalModel::screen_text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += row_text(row) + "\n";
  return text;
}

char32_t& TerminalModel::cell(int row, int column) {
  // Rows and columns count from 1: with 80 columns, row 2, column 3 is index 80 + 2 = 82. Nothing
  // checks the range here.
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

char32_t TerminalModel::cell(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

// Handles the sequence, control or glyph at the start; answers its length,
// 0 when it is not complete yet.
std::size_t TerminalModel::take(std::string_view bytes) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 0x1b) return take_escape(bytes);
  if (first == '\r') {
    column_ = 1;
    wrap_pending_ = false;
  } else if (first == '\n') {
    line_feed();
  } else if (first == '\b') {
    // From the last column with a wrap pending, as from the last column.
    if (column_ > 1) --column_;
    wrap_pending_ = false;
  } else if (first == '\a') {
    // The bell moves nothing.
  } else if (first < 0x20 || first == 0x7f) {
    fault("control byte " + std::to_string(first));
  } else {
    return take_glyph(bytes);
  }
  return 1;
}

std::size_t TerminalModel::take_glyph(std::string_view bytes) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = first < 0x80 ? 1 : first < 0xe0 ? 2 : first < 0xf0 ? 3 : 4;
  if (bytes.size() < length) return 0;
  // The mask keeps the payload bits of the lead byte. For E2 94 80 the length is 3 and the mask
  // 0x0f, giving 0x2, then 0x94, then 0x2500.
  char32_t glyph = length == 1 ? first : first & (0x3f >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) glyph = glyph << 6 | (bytes[i] & 0x3f);
  // The wrap waits for the next glyph, so filling the last column of the bottom row does not
  // scroll by itself.
  if (wrap_pending_) {
    column_ = 1;
    line_feed();
  }
  cell(row_, column_) = glyph;
  if (column_ == columns_) {
    wrap_pending_ = true;
  } else {
    ++column_;
  }
  return length;
}

void TerminalModel::line_feed() {
  wrap_pending_ = false;
  // At the bottom margin the region scrolls: with margins 2 and 4, rows 3 and 4 move to 2 and 3,
  // and row 4 is blanked. Below the region, a line feed on the last screen row moves nothing.
  if (row_ == bottom_) {
    std::copy(cells_.begin() + (top_)*columns_, cells_.begin() + bottom_ * columns_,
              cells_.begin() + (top_ - 1) * columns_);
    std::fill(cells_.begin() + (bottom_ - 1) * columns_, cells_.begin() + bottom_ * columns_, U' ');
  } else if (row_ < rows_) {
    ++row_;
  }
}

std::size_t TerminalModel::take_escape(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  switch (bytes[1]) {
    case '[':
      return take_control_sequence(bytes);
    case '7':
      saved_ = {row_, column_};
      return 2;
    case '8':
      std::tie(row_, column_) = saved_;
      wrap_pending_ = false;
      return 2;
    case 'D':
      // Passed to fault() but still carried out, so the replay continues from the moved cursor.
      fault("ESC D");
      line_feed();
      return 2;
    default:
      fault("ESC " + std::string(1, bytes[1]));
      return 2;
  }
}

// CUU, CUD, CUF, CUB: a move up or down stops at the margin of the scroll
// region the cursor is in, or at the screen's edge outside it.
void TerminalModel::relative_move(char direction, int count) {
  // With margins 5 and 20, moving up 10 from row 7 stops at 5, and from row 3 it stops at 1. From
  // row 22, below the region, a long move up also stops at 5.
  switch (direction) {
    case 'A':
      row_ = std::max(row_ - count, row_ >= top_ ? top_ : 1);
      break;
    case 'B':
      row_ = std::min(row_ + count, row_ <= bottom_ ? bottom_ : rows_);
      break;
    case 'C':
      column_ = std::min(column_ + count, columns_);
      break;
    default:
      column_ = std::max(column_ - count, 1);
      break;
  }
  wrap_pending_ = false;
}

std::size_t TerminalModel::take_control_sequence(std::string_view bytes) {
  std::size_t end = 2;
  // Takes everything from 0x20 to 0x3f, so the '?' of "?25" and the space before 'q' end up in the
  // parameters.
  while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20 &&
         static_cast<unsigned char>(bytes[end]) < 0x40) {
    ++end;
  }
  if (end == bytes.size()) return 0;
  const std::string parameters(bytes.substr(2, end - 2));
  const std::string whole(bytes.substr(0, end + 1));
  int first = 0;
  int second = 0;
  const bool two = std::sscanf(parameters.c_str(), "%d;%d", &first, &second) == 2;
  switch (bytes[end]) {
    case 'H':
      if (parameters.empty()) {
        first = second = 1;
      } else if (!two) {
        fault(whole);
        break;
      }
      // Must come before row_ and column_ change, because it compares the target with the old
      // position.
      if (two) note_long_move(first, second);
      row_ = std::clamp(first, 1, rows_);
      column_ = std::clamp(second, 1, columns_);
      wrap_pending_ = false;
      known_ = true;
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D': {
      int count = 1;
      // A missing count means 1, while 0 is a fault. The digit check rejects "5;3", which sscanf
      // alone would read as 5.
      if (!parameters.empty() &&
          (std::sscanf(parameters.c_str(), "%d", &count) != 1 || count < 1 ||
           parameters.find_first_not_of("0123456789") != std::string::npos)) {
        fault(whole);
        break;
      }
      relative_move(bytes[end], count);
      break;
    }
    // Erases from the cursor's cell on (no parameter or 0) or all (2), the
    // cursor staying where it is.
    case 'J':
    case 'K': {
      const auto row_start = cells_.begin() + (row_ - 1) * columns_;
      // With the cursor at 3;10 on 80 columns, K blanks columns 10 to 80 of row 3, and J blanks
      // all later rows as well. An unexpected parameter is reported, then handled like 0.
      const auto from = parameters == "2" ? (bytes[end] == 'J' ? cells_.begin() : row_start)
                                          : row_start + (column_ - 1);
      const auto to = bytes[end] == 'J' ? cells_.end() : row_start + columns_;
      if (parameters != "" && parameters != "0" && parameters != "2") fault(whole);
      std::fill(from, to, U' ');
      break;
    }
    case 'r':
      if (parameters.empty()) {
        top_ = 1;
        bottom_ = rows_;
      } else if (two && first < second && second <= rows_) {
        top_ = first;
        bottom_ = second;
      } else {
        fault(whole);
      }
      // Setting or resetting the margins sends the cursor home, so the writer has to position it
      // again.
      row_ = column_ = 1;
      wrap_pending_ = false;
      break;
    case 'h':
    case 'l': {
      if (parameters != "?25") {
        fault(whole);
        break;
      }
      const bool show = bytes[end] == 'h';
      // Showing a visible cursor or hiding a hidden one is a fault, since it sends bytes that
      // change nothing.
      if (show == visible_) fault("cursor already " + std::string(show ? "shown" : "hidden"));
      if (show) ++shows_;
      visible_ = show;
      break;
    }
    case 'q':
      // The parameter is one character and a space, so "2 " records the shape "2".
      if (parameters.size() == 2 && parameters[1] == ' ') {
        shapes_.push_back(parameters.substr(0, 1));
      } else {
        fault(whole);
      }
      break;
    default:
      fault(whole);
  }
  return end + 1;
}

void TerminalModel::note_long_move(int row, int column) {
  // Records absolute moves to column 1 that a carriage return, alone or with a line feed, could
  // have made. From 5;30, a move to 5;1 or 6;1 counts, but 6;1 does not when row 5 is the bottom
  // margin, where a line feed would scroll.
  if (!known_ || wrap_pending_ || column != 1) return;
  const bool line_feed_moves = row == row_ + 1 && row_ != bottom_ && row <= rows_;
  if (row == row_ || line_feed_moves) {
    long_moves_.push_back("to " + std::to_string(row) + ";1 from " + std::to_string(row_) + ";" +
                          std::to_string(column_));
  }
}

}  // namespace ninthwise::testing
