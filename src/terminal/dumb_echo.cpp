// The plain stream and the line echo of a dumb terminal.
//
// Every byte it sends: the glyphs as printable text in the terminal's
// character set ('?' for one it lacks), and
//   CR   to column 1, to print the line again from there
//   LF   the stream's line ends (after CR)
//   BS   one column left, within the echo
//   BEL  the bell
#include "terminal/dumb_echo.hpp"

#include <algorithm>

namespace ninthwise {

namespace {

constexpr std::uint8_t bell = 7;
constexpr char backspace = '\b';
constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';

}  // namespace

char DumbEcho::shown_as(std::uint8_t byte) const {
  const std::string& glyph = glyphs_[byte];
  if (glyph == " ") return ' ';
  if (glyph == "?") return '?';
  return static_cast<char>(byte);
}

void DumbEcho::send(char column) { out_ += glyphs_[static_cast<std::uint8_t>(column)]; }

void DumbEcho::output_byte(std::uint8_t byte) {
  if (byte == bell) {
    out_ += '\a';
    return;
  }
  if (echoing_) end_echo();
  if (byte == carriage_return || byte == line_feed) {
    blank_leftover();
    out_ += static_cast<char>(byte);
    line_.clear();
    return;
  }
  const char c = shown_as(byte);
  send(c);
  line_ += c;
  if (leftover_ > 0) --leftover_;
}

void DumbEcho::cell_written(int row, int column, std::uint8_t /*byte*/) {
  if (!echoing_) return;
  const int offset = offset_of(row, column);
  if (offset >= 0) extent_ = std::max(extent_, offset + 1);
}

// The window's rows move up one, the echo's with them.
void DumbEcho::rows_scrolled(int /*top*/, int /*bottom*/) {
  if (echoing_) --origin_row_;
}

int DumbEcho::offset_of(int row, int column) const {
  return (row - origin_row_) * width_ + (column - origin_column_);
}

// Past a text's end the line shows blanks.
char DumbEcho::at_or_blank(const std::string& text, int offset) {
  return offset < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(offset)] : ' ';
}

char DumbEcho::shown_at(int offset) const { return at_or_blank(echo_, offset); }

void DumbEcho::present() {
  const int cursor_row = cells_.cursor_row();
  const int cursor_column = cells_.cursor_column();
  if (!echoing_) {
    if (!cells_.cursor_shown()) return;
    echoing_ = true;
    origin_row_ = cursor_row;
    origin_column_ = cursor_column;
    extent_ = 0;
    echo_.clear();
    at_ = 0;
  }
  const int cursor = std::max(offset_of(cursor_row, cursor_column), 0);
  std::string wanted;
  for (int offset = 0; offset < extent_; ++offset) {
    const int linear = origin_column_ - 1 + offset;
    const int row = origin_row_ + linear / width_;
    // Rows scrolled off the top are gone from the model, not from the line.
    wanted += row < 1 ? shown_at(offset) : shown_as(cells_.at(row, linear % width_ + 1));
  }
  const int span = static_cast<int>(std::max(wanted.size(), echo_.size()));
  const auto wanted_at = [&wanted](int offset) { return at_or_blank(wanted, offset); };
  int first = 0;
  while (first < span && wanted_at(first) == shown_at(first)) ++first;
  if (first < span) {
    int last = span;
    while (wanted_at(last - 1) == shown_at(last - 1)) --last;
    move_to(first);
    for (int offset = first; offset < last; ++offset) send(wanted_at(offset));
    at_ = last;
  }
  // npos + 1 is 0: an echo of blanks shows nothing.
  echo_ = wanted.substr(0, wanted.find_last_not_of(' ') + 1);
  move_to(cursor);
}

// Right by printing what the terminal already shows there; left by BS, or,
// where that takes more bytes, by CR and the line printed again.
void DumbEcho::move_to(int offset) {
  if (offset > at_) {
    for (int i = at_; i < offset; ++i) send(shown_at(i));
  } else if (offset < at_) {
    const int back = at_ - offset;
    if (back <= 1 + static_cast<int>(line_.size()) + offset) {
      out_.append(static_cast<std::size_t>(back), backspace);
    } else {
      out_ += carriage_return;
      for (const char c : line_) send(c);
      for (int i = 0; i < offset; ++i) send(shown_at(i));
    }
  }
  at_ = offset;
}

// The stream goes on from the echo's start: the finished line written out
// covers its own echo, and anything else that follows covers what it can;
// the rest is blanked at the next line end.
void DumbEcho::end_echo() {
  move_to(0);
  leftover_ = static_cast<int>(echo_.size());
  echo_.clear();
  echoing_ = false;
}

void DumbEcho::blank_leftover() {
  out_.append(static_cast<std::size_t>(leftover_), ' ');
  leftover_ = 0;
}

void DumbEcho::end() {
  if (echoing_) end_echo();
  const int left = leftover_;
  blank_leftover();
  out_.append(static_cast<std::size_t>(left), backspace);
}

std::string DumbEcho::take_bytes() {
  std::string taken;
  taken.swap(out_);
  return taken;
}

}  // namespace ninthwise
