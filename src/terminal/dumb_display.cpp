// The dumb terminal's display: the cells as a stream of lines, and the line
// being edited echoed within one row.
//
// Every byte it sends: the glyphs as printable text in the terminal's
// character set ('?' for one it lacks), each one column, and
//   CR   to column 1 of the row, to print its text again from there
//   LF   after CR: the stream's line ends
//   BS   one column left, within the echo
//   SP CR  a line end after a glyph in the row's last column, where the
//        terminal has wrapped already or will before the next glyph: the
//        blank settles it either way, and CR returns over it
//   BEL  the bell
// The echo never writes in the row's last column, so no BS or CR ever
// starts from a wrap that the terminal may or may not have made.
#include "terminal/dumb_display.hpp"

#include <algorithm>

namespace ninthwise {

namespace {

constexpr std::uint8_t bell = 7;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t carriage_return = 13;
constexpr char blank = ' ';
constexpr char backspace = '\b';
// Where an echo that scrolls sideways hides text: before the row's part,
// and after it.
constexpr char hidden_before = '<';
constexpr char hidden_after = '>';
// With less room than this left of the row after its text, an echo starts
// on a row of its own.
constexpr int least_room = 8;
// Both marks need this much room beside the cursor's column.
constexpr int room_for_marks = 3;

std::string trimmed(const std::string& text) {
  // npos + 1 is 0: a text of blanks is empty.
  return text.substr(0, text.find_last_not_of(blank) + 1);
}

char at_or_blank(const std::string& text, int offset) {
  return offset >= 0 && offset < static_cast<int>(text.size())
             ? text[static_cast<std::size_t>(offset)]
             : blank;
}

}  // namespace

char DumbDisplay::shown_as(std::uint8_t byte) const {
  const std::string& glyph = glyphs_[byte];
  if (glyph == " ") return blank;
  if (glyph == "?") return '?';
  return static_cast<char>(byte);
}

void DumbDisplay::send(char column) { out_ += glyphs_[static_cast<std::uint8_t>(column)]; }

// ----------------------------------------------------------------- the stream

// A glyph at the terminal's cursor. After the row's last column the terminal
// has wrapped it onto the next row, by one rule or the other.
void DumbDisplay::print(char c) {
  if (static_cast<int>(printed_.size()) >= width_) printed_.clear();
  send(c);
  printed_ += c;
}

void DumbDisplay::line_end() {
  if (static_cast<int>(printed_.size()) >= width_) {
    out_ += blank;
    out_ += '\r';
  } else {
    out_ += "\r\n";
  }
  printed_.clear();
}

int DumbDisplay::last_filled(int row) const {
  if (row < 1) return 0;
  for (int column = width_; column >= 1; --column) {
    if (shown_as(cells_.at(row, column)) != blank) return column;
  }
  return 0;
}

// The row's cells from the stream's place up to the column.
void DumbDisplay::print_row(int row, int last_column) {
  for (; column_ <= last_column; ++column_) print(shown_as(cells_.at(row, column_)));
}

// A row printed to its last cell flows on into the next, as the text that
// wrapped there does in a stream, while that next row has something to show
// before the place printed up to.
bool DumbDisplay::row_continues(int row, int to_row, int to_column) const {
  if (column_ <= width_) return false;
  return row + 1 < to_row ? last_filled(row + 1) > 0 : to_column > 1;
}

// Everything up to the cell before the cursor: the rest of each row passed
// (to its last glyph; the blanks after it show nothing), a line end for each,
// then the cursor's row up to it. A cursor set back before the stream's
// place starts a line of the stream there.
void DumbDisplay::print_up_to(int row, int column) {
  if (row < row_ || (row == row_ && column < column_)) {
    if (!printed_.empty()) line_end();
    row_ = row;
    column_ = 1;
  }
  for (; row_ < row; ++row_) {
    print_row(row_, last_filled(row_));
    if (!row_continues(row_, row, column)) line_end();
    column_ = 1;
  }
  print_row(row, column - 1);
}

void DumbDisplay::rows_scrolled(int top, int bottom) {
  if (row_ >= top && row_ <= bottom) --row_;
  if (!echo_.on) return;
  if (echo_.row >= top && echo_.row <= bottom) --echo_.row;
  if (echo_.closed_row >= top && echo_.closed_row <= bottom) --echo_.closed_row;
}

void DumbDisplay::rows_blanked(int top, int bottom) {
  if (echo_.on) end_echo();
  if (row_ > bottom) return;
  if (!printed_.empty()) line_end();
  row_ = top;
  column_ = 1;
}

void DumbDisplay::output_byte(std::uint8_t byte) {
  if (byte == bell) {
    out_ += '\a';
    rang_ = true;
  } else if (byte == carriage_return) {
    out_ += '\r';
    printed_.clear();
  } else if (byte == line_feed) {
    out_ += '\n';
  } else {
    print(shown_as(byte));
  }
}

// ------------------------------------------------------------------- the echo

void DumbDisplay::cell_written(int row, int column, std::uint8_t byte) {
  if (!echo_.on) return;
  if (echo_.closed) {
    echo_.over = true;
    return;
  }
  const int offset = offset_in_line(row, column);
  if (offset < 0) return;
  if (offset >= static_cast<int>(echo_.text.size())) {
    echo_.text.resize(static_cast<std::size_t>(offset) + 1, blank);
  }
  echo_.text[static_cast<std::size_t>(offset)] = shown_as(byte);
}

int DumbDisplay::offset_in_line(int row, int column) const {
  return (row - echo_.row) * width_ + (column - echo_.column);
}

// The columns after the lead, but for the row's last.
int DumbDisplay::room() const {
  return std::max(width_ - 1 - static_cast<int>(echo_.lead.size()), 1);
}

void DumbDisplay::begin_echo() {
  echo_ = Echo{};
  echo_.on = true;
  echo_.row = cells_.cursor_row();
  echo_.column = cells_.cursor_column();
  const int left = width_ - 1 - static_cast<int>(printed_.size());
  if (!printed_.empty() && left < std::min(least_room, width_ - 1)) line_end();
  echo_.lead = printed_;
}

// The first column of the text that the row's part shows: none while the
// text and the cursor fit; else kept while the cursor stays among the
// columns the marks leave, and moved to put the cursor in the middle when it
// does not.
void DumbDisplay::window_for(int cursor, int length) {
  const int room = this->room();
  if (std::max(length, cursor + 1) <= room) {
    echo_.first = 0;
    return;
  }
  if (room < room_for_marks) {
    echo_.first = std::max(cursor - room + 1, 0);
    return;
  }
  const auto fits = [&](int first) {
    const int lowest = first + (first > 0 ? 1 : 0);
    const int highest = first + room - 1 - (length > first + room ? 1 : 0);
    return cursor >= lowest && cursor <= highest;
  };
  if (fits(echo_.first)) return;
  int first = std::max(cursor - room / 2, 0);
  while (!fits(first) && first > 0 && cursor <= first) --first;
  while (!fits(first)) ++first;
  echo_.first = first;
}

// The row's part as it is to show: the text from the first column, with a
// mark where text is hidden before or after it.
std::string DumbDisplay::window() const {
  const int room = this->room();
  const int length = static_cast<int>(trimmed(echo_.text).size());
  std::string part;
  for (int column = 0; column < room; ++column)
    part += at_or_blank(echo_.text, echo_.first + column);
  if (room >= room_for_marks) {
    if (echo_.first > 0) part.front() = hidden_before;
    if (length > echo_.first + room) part.back() = hidden_after;
  }
  return trimmed(part);
}

// Right by printing what the terminal already shows there; left by BS, or,
// where that takes more bytes, by CR and the row printed again up to there.
void DumbDisplay::move_echo_cursor(int column) {
  if (column > echo_.at) {
    for (int at = echo_.at; at < column; ++at) send(at_or_blank(echo_.shown, at));
  } else if (column < echo_.at) {
    const int back = echo_.at - column;
    if (back <= 1 + static_cast<int>(echo_.lead.size()) + column) {
      out_.append(static_cast<std::size_t>(back), backspace);
    } else {
      out_ += '\r';
      for (const char c : echo_.lead) send(c);
      for (int at = 0; at < column; ++at) send(at_or_blank(echo_.shown, at));
    }
  }
  echo_.at = column;
}

void DumbDisplay::draw_echo() {
  const int length = static_cast<int>(trimmed(echo_.text).size());
  const int cursor = std::clamp(offset_in_line(cells_.cursor_row(), cells_.cursor_column()), 0,
                                static_cast<int>(echo_.text.size()));
  window_for(cursor, length);
  const std::string wanted = window();
  const int span = static_cast<int>(std::max(wanted.size(), echo_.shown.size()));
  int first = 0;
  while (first < span && at_or_blank(wanted, first) == at_or_blank(echo_.shown, first)) ++first;
  if (first < span) {
    int last = span;
    while (at_or_blank(wanted, last - 1) == at_or_blank(echo_.shown, last - 1)) --last;
    move_echo_cursor(first);
    for (int at = first; at < last; ++at) send(at_or_blank(wanted, at));
    echo_.at = last;
  }
  echo_.shown = wanted;
  move_echo_cursor(cursor - echo_.first);
}

// The finished line stays as typed: as the row shows it already, or written
// whole again from the row's start, over what the row showed of it. The
// stream goes on after it.
void DumbDisplay::end_echo() {
  const std::string whole = trimmed(echo_.text);
  if (echo_.shown == whole) {
    move_echo_cursor(static_cast<int>(whole.size()));
    printed_ = echo_.lead + whole;
  } else {
    out_ += '\r';
    printed_.clear();
    for (const char c : echo_.lead) print(c);
    for (const char c : whole) print(c);
    const int left =
        static_cast<int>(echo_.shown.size() - std::min(echo_.shown.size(), whole.size()));
    out_.append(static_cast<std::size_t>(left), blank);
    out_.append(static_cast<std::size_t>(left), backspace);
  }
  const int end = echo_.column - 1 + static_cast<int>(whole.size());
  if (!whole.empty() && end % width_ == 0) {
    row_ = echo_.row + end / width_ - 1;
    column_ = width_ + 1;
  } else {
    row_ = echo_.row + end / width_;
    column_ = end % width_ + 1;
  }
  // Finished with the cursor on an earlier row of the line, the output
  // goes on below the cursor, over the line's later rows in the cells; on
  // the stream, below the whole line.
  if (echo_.closed && echo_.closed_row < row_) {
    line_end();
    row_ = echo_.closed_row + 1;
    column_ = 1;
  }
  echo_.on = false;
}

// --------------------------------------------------------------- the present

void DumbDisplay::present() {
  const bool rang = rang_;
  rang_ = false;
  if (echo_.on && !echo_.over) {
    // The editor hides the cursor while it handles a key; a present with
    // the cursor hidden that does not only ring the bell is the line's end.
    echo_.closed = !cells_.cursor_shown() && !rang;
    echo_.closed_row = cells_.cursor_row();
    draw_echo();
    return;
  }
  if (echo_.on) end_echo();
  if (cells_.cursor_row() < 1) return;
  print_up_to(cells_.cursor_row(), cells_.cursor_column());
  if (cells_.cursor_shown()) {
    begin_echo();
    draw_echo();
  }
}

void DumbDisplay::end() {
  if (echo_.on) end_echo();
  if (cells_.cursor_row() >= 1) print_up_to(cells_.cursor_row(), cells_.cursor_column());
}

std::string DumbDisplay::take_bytes() {
  std::string taken;
  taken.swap(out_);
  return taken;
}

}  // namespace ninthwise
