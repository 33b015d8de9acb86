// The screen model turned into terminal bytes, from a shadow of what the
// terminal shows.
//
// Every byte sequence the renderer sends, besides the glyphs of the cells
// (UTF-8, or '?' for a glyph beyond ASCII on another terminal):
//   ESC [ row ; column H   move the cursor (CUP)
//   ESC [ H                move it to the top left
//   CR                     move it to column 1 of its row, also from the
//                          last column after a glyph there (a wrap pending)
//   LF                     after CR: down one row, where LF cannot scroll
//                          (not the region's last row)
//   BS                     one column left
//   ESC [ n A, ESC [ A     n rows (or one) up (CUU), both rows inside the
//                          scroll region or the region the whole screen,
//                          where the move cannot stop at a margin
//   ESC [ n B, ESC [ B     n rows (or one) down (CUD), the same way
//   ESC [ n C, ESC [ C     n columns (or one) right (CUF)
//   ESC [ n D, ESC [ D     n columns (or one) left (CUB)
//                          (of all these, the fewest bytes that reach the
//                          place; the glyphs the terminal already shows in
//                          the columns passed over count as a move right)
//   ESC [ H ESC [ 2 J      clear the whole screen, the cursor at its top left
//   ESC [ J                erase from the cursor to the end of the screen:
//                          the whole screen from its top left, or the rows
//                          from one on when they are blanked to the end
//   ESC [ K                erase from the cursor to the end of its row: a
//                          row blanked from column 1, or the blanks written
//                          at the end of a row when they cost more
//                          (the renderer sends no colour, so the terminal's
//                          erase leaves the same blank, default-colour cell
//                          a space does)
//   ESC [ 2 K              blank the cursor's row, before it is drawn again
//   ESC [ top ; bottom r   scroll only rows top to bottom (DECSTBM); the row
//                          below the text window then never moves
//   ESC [ r                scroll the whole screen again, as the shell expects
//   LF                     on the region's last row: scroll the region up
//   ESC D                  the same (IND), where the terminal's own output
//                          processing might turn CR or LF into other moves
//   ESC 7 ... ESC 8        keep the cursor where it is across ESC [ r, which
//                          would put it at the top left
//   ESC [ ? 25 l           hide the cursor: only the line editor shows it.
//                          Sent before a wait, and before an update long
//                          enough for its travel to be seen; a short update
//                          in one write is not seen, so the hide a line
//                          editor asks for between two keys is never sent
//   ESC [ ? 25 h           show the cursor
//                          (both for the net change since the last present;
//                          a shape only when it differs from the last sent)
//   ESC [ 3 SP q           blinking underline cursor (DECSCUSR): overwrite mode
//   ESC [ 1 SP q           blinking block cursor: insert mode
//   ESC [ 0 SP q           the terminal's default cursor, when given back
//   ESC [ ? 2 c            the Linux console's underline cursor
//   ESC [ ? 4 c            the Linux console's lower-half cursor
//   ESC [ ? 0 c            the Linux console's default cursor
//   BEL                    the bell
//   CR, LF                 also among bytes the program writes to a standard
//                          output that is the terminal itself
// Never the alternate screen: what the game printed stays after it ends.
//
// A terminal with fewer rows than the model shows the model's rows that end
// with the cursor's row (from the top while the cursor is within them), so
// the line being typed and what leads up to it stay in view. One with fewer
// columns shows the model's left part while the cursor is within it, and
// else the columns around the cursor, in steps of half the terminal's width
// so that typing along a long line does not redraw at every key.
#include "terminal/renderer.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "terminal/code_page.hpp"

namespace ninthwise {

namespace {

constexpr int blank = ' ';
constexpr std::uint8_t bell = 7;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t backspace = 8;

constexpr std::string_view hide_cursor = "\x1b[?25l";
constexpr std::string_view show_cursor = "\x1b[?25h";
constexpr std::string_view clear_whole = "\x1b[H\x1b[2J";
constexpr std::string_view home = "\x1b[H";
constexpr std::string_view erase_row = "\x1b[2K";
constexpr std::string_view erase_to_row_end = "\x1b[K";
constexpr std::string_view erase_below = "\x1b[J";
// An update longer than this may reach the terminal in more than one read,
// with a frame drawn between: the cursor is hidden over it.
constexpr std::size_t long_update = 1024;
constexpr std::string_view whole_region = "\x1b[r";
constexpr std::string_view region_scroll_up =
    "\x1b"
    "D";
constexpr std::string_view keep_cursor =
    "\x1b"
    "7";
constexpr std::string_view back_to_kept_cursor =
    "\x1b"
    "8";

struct ShapeBytes {
  std::string_view underline;
  std::string_view half_block;
  std::string_view as_found;
};
constexpr ShapeBytes cursor_style_shapes{"\x1b[3 q", "\x1b[1 q", "\x1b[0 q"};
constexpr ShapeBytes linux_console_shapes{"\x1b[?2c", "\x1b[?4c", "\x1b[?0c"};

void append_number(std::string& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// A control sequence of two numeric parameters: ESC [ first ; second ending.
void append_sequence(std::string& out, int first, int second, char ending) {
  out += "\x1b[";
  append_number(out, first);
  out += ';';
  append_number(out, second);
  out += ending;
}

// A relative move: ESC [ count ending, the count left out when it is 1.
void append_relative(std::string& out, int count, char ending) {
  out += "\x1b[";
  if (count != 1) append_number(out, count);
  out += ending;
}

}  // namespace

Renderer::Renderer(const Cells& cells, const RendererSetup& setup)
    : cells_(cells),
      setup_(setup),
      glyph_bytes_(setup.glyph_bytes ? *setup.glyph_bytes
                                     : glyph_bytes_in_utf8_or_ascii(setup.utf8)),
      rows_now_(cells.height()),
      columns_now_(cells.width()),
      shadow_(static_cast<std::size_t>(cells.width()) * static_cast<std::size_t>(cells.height()),
              unknown_cell) {}

void Renderer::set_terminal_size(int rows, int columns) {
  // Blanks kept back go out where the terminal showed them.
  flush_blanks();
  rows_now_ = std::max(rows, 1);
  columns_now_ = std::max(columns, 1);
}

int& Renderer::shadow(int row, int column) {
  return shadow_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cells_.width()) +
                 static_cast<std::size_t>(column - 1)];
}

int Renderer::shadow(int row, int column) const {
  return shadow_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cells_.width()) +
                 static_cast<std::size_t>(column - 1)];
}

int Renderer::rows_shown() const { return std::min(cells_.height(), rows_now_); }
int Renderer::columns_shown() const { return std::min(cells_.width(), columns_now_); }

// Rows and columns of the model; the terminal shows it from row
// view_.rows_above + 1 and column view_.columns_left + 1 on.
bool Renderer::shows(int row, int column) const {
  return row > view_.rows_above && row <= view_.rows_above + rows_shown() &&
         column > view_.columns_left && column <= view_.columns_left + columns_shown();
}

int Renderer::first_row_for(int cursor_row) const {
  if (rows_now_ >= cells_.height() || cursor_row <= rows_now_) return 0;
  return cursor_row - rows_now_;
}

// None while the cursor's column is within the terminal's width; else the
// fewest steps of half that width that bring it into view, and at most what
// shows the model's last column in the terminal's last.
int Renderer::first_column_for(int cursor_column) const {
  if (columns_now_ >= cells_.width() || cursor_column <= columns_now_) return 0;
  const int step = std::max(columns_now_ / 2, 1);
  const int steps = (cursor_column - columns_now_ + step - 1) / step;
  return std::min(steps * step, cells_.width() - columns_now_);
}

bool Renderer::inside_region(int row) const { return row >= region_.top && row <= region_.bottom; }

// Line feeds from row `from` down to row `to` each move one row: none of
// them is sent on the region's last row, where it would scroll.
bool Renderer::line_feed_moves_down(int from, int to) const {
  if (to <= from || to > rows_now_) return false;
  return region_.bottom == 0 || region_.bottom < from || region_.bottom >= to;
}

// Up or down from row `from` to row `to` in the current column (column 1
// after a carriage return, where line feeds may serve).
bool Renderer::vertical_way(int from, int to, bool after_carriage_return, std::string& way) const {
  if (from == to) return true;
  std::string best;
  bool found = false;
  // A relative move stops at a margin of the region it starts in.
  if (region_.top == 0 || (inside_region(from) && inside_region(to))) {
    append_relative(best, to > from ? to - from : from - to, to > from ? 'B' : 'A');
    found = true;
  }
  if (after_carriage_return && line_feed_moves_down(from, to)) {
    const auto feeds = static_cast<std::size_t>(to - from);
    if (!found || feeds < best.size()) best.assign(feeds, static_cast<char>(line_feed));
    found = true;
  }
  if (found) way += best;
  return found;
}

// Left or right along the terminal's row, from column `from` to column `to`.
// Going right, the glyphs the terminal already shows there may be written
// again.
bool Renderer::horizontal_way(int row, int from, int to, std::string& way) const {
  if (from == to) return true;
  std::string best;
  if (to < from) {
    append_relative(best, from - to, 'D');
    if (static_cast<std::size_t>(from - to) <= best.size()) {
      best.assign(static_cast<std::size_t>(from - to), static_cast<char>(backspace));
    }
    way += best;
    return true;
  }
  append_relative(best, to - from, 'C');
  std::string again;
  for (int column = from; column < to && again.size() < best.size(); ++column) {
    const int cell = shadow(row + view_.rows_above, column + view_.columns_left);
    if (cell == unknown_cell) {
      again.clear();
      break;
    }
    again += glyph_bytes_[static_cast<std::uint8_t>(cell)];
  }
  way += !again.empty() && again.size() < best.size() ? again : best;
  return true;
}

// The fewest bytes that take the terminal's cursor to the row and column of
// the terminal: the absolute move, or relative moves from where the cursor
// stands, or from column 1 after a carriage return, which also serves with
// a wrap pending, where the relative moves differ between terminals.
void Renderer::move_to(int row, int column) {
  if (row == at_.row && column == at_.column) return;
  std::string best;
  if (row == 1 && column == 1) {
    best = home;
  } else {
    append_sequence(best, row, column, 'H');
  }
  if (at_.row != 0) {
    std::string way;
    if (at_.column != after_last_column && vertical_way(at_.row, row, false, way) &&
        horizontal_way(row, at_.column, column, way) && way.size() < best.size()) {
      best = way;
    }
    // In column 1 already, line feeds need no carriage return first.
    way.assign(at_.column == 1 ? 0 : 1, static_cast<char>(carriage_return));
    if (line_moves_ && vertical_way(at_.row, row, true, way) &&
        horizontal_way(row, 1, column, way) && way.size() < best.size()) {
      best = way;
    }
  }
  out_ += best;
  at_.row = row;
  at_.column = column;
}

// At the cursor, which then moves one column right; in the terminal's last
// column a wrap is pending, and the row is still known but the column only
// to a carriage return.
void Renderer::append_glyph(std::uint8_t byte) {
  out_ += glyph_bytes_[byte];
  if (at_.row == 0 || at_.column == after_last_column) {
    at_.row = 0;
    at_.column = 0;
  } else if (at_.column >= columns_now_) {
    at_.column = after_last_column;
  } else {
    ++at_.column;
  }
}

void Renderer::output_byte(std::uint8_t byte) {
  flush_blanks();
  if (byte == bell) {
    out_ += '\a';
    return;
  }
  if (byte == carriage_return || byte == line_feed) {
    out_ += static_cast<char>(byte);
  } else {
    append_glyph(byte);
  }
  at_.row = 0;
  at_.column = 0;
}

bool Renderer::blank_pending(int row, int column) const {
  return row == blanks_.row && column >= blanks_.first && column <= blanks_.last;
}

// A blank written after the pending ones of its row, with only blanks the
// terminal already shows between.
bool Renderer::extends_blanks(int row, int column) const {
  if (row != blanks_.row || column <= blanks_.last) return false;
  for (int between = blanks_.last + 1; between < column; ++between) {
    if (shadow(row, between) != blank) return false;
  }
  return true;
}

// The pending blanks of a row go out as spaces, or as an erase to the end of
// the row where nothing but blanks follows them and the erase costs less,
// counting the way to the model's cursor when it stands on the row: spaces
// leave the terminal's cursor after them, the erase where they start.
void Renderer::flush_blanks() {
  if (blanks_.row == 0) return;
  const int row = blanks_.row;
  blanks_.row = 0;
  bool only_blanks_after = true;
  for (int column = blanks_.last + 1; column <= view_.columns_left + columns_shown(); ++column) {
    if (shadow(row, column) != blank) only_blanks_after = false;
  }
  for (int column = blanks_.first; column <= blanks_.last; ++column) shadow(row, column) = blank;
  const int terminal_row = row - view_.rows_above;
  const int first = blanks_.first - view_.columns_left;
  const int after = blanks_.last - view_.columns_left + 1;
  move_to(terminal_row, first);
  const auto count = static_cast<std::size_t>(after - first);
  std::size_t spaces_cost = count;
  std::size_t erase_cost = erase_to_row_end.size();
  if (cells_.cursor_row() == row && shows(cells_.cursor_row(), cells_.cursor_column())) {
    const int target = cells_.cursor_column() - view_.columns_left;
    std::string way;
    // From after the last column only a carriage return is sure.
    if (after > columns_now_) way = static_cast<char>(carriage_return);
    horizontal_way(terminal_row, after > columns_now_ ? 1 : after, target, way);
    spaces_cost += way.size();
    way.clear();
    horizontal_way(terminal_row, first, target, way);
    erase_cost += way.size();
  }
  if (only_blanks_after && erase_cost < spaces_cost) {
    out_ += erase_to_row_end;
    return;
  }
  for (std::size_t i = 0; i < count; ++i) append_glyph(blank);
}

// A cell outside the view is drawn when it comes into view.
void Renderer::cell_written(int row, int column, std::uint8_t byte) {
  if (row < 1 || row > cells_.height() || column < 1 || column > cells_.width()) return;
  if (blank_pending(row, column)) {
    if (byte == blank) return;
    flush_blanks();
  }
  int& cell = shadow(row, column);
  if (cell == byte || !shows(row, column)) return;
  // A blank waits: the blanks that follow it may end the row.
  if (byte == blank) {
    if (!extends_blanks(row, column)) {
      flush_blanks();
      blanks_.row = row;
      blanks_.first = column;
    }
    blanks_.last = column;
    return;
  }
  flush_blanks();
  cell = byte;
  move_to(row - view_.rows_above, column - view_.columns_left);
  append_glyph(byte);
}

void Renderer::rows_scrolled(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, cells_.height());
  if (top > bottom) return;
  flush_blanks();
  // The rows lie one after the other: one block move, then the new blank row.
  const auto row_start = [this](int row) {
    return shadow_.begin() + static_cast<std::ptrdiff_t>(row - 1) * cells_.width();
  };
  std::copy(row_start(top + 1), row_start(bottom + 1), row_start(top));
  std::fill(row_start(bottom), row_start(bottom + 1), blank);
  // The part of the rows the terminal shows, in its own rows. What scrolls
  // out above it is not shown anyway.
  const int first = std::max(top, view_.rows_above + 1) - view_.rows_above;
  const int last = bottom - view_.rows_above;
  if (first < last && last <= rows_shown()) {
    if (region_.top != first || region_.bottom != last) {
      append_sequence(out_, first, last, 'r');
      region_.top = first;
      region_.bottom = last;
      // The region's change puts the cursor at the top left.
      at_.row = 1;
      at_.column = 1;
    }
    move_to(last, 1);
    // On the region's last row a line feed scrolls the region, as IND does.
    if (line_moves_) {
      out_ += static_cast<char>(line_feed);
    } else {
      out_ += region_scroll_up;
    }
    return;
  }
  // The rows' bottom lies below what the terminal shows: draw what shows.
  for (int row = std::max(top, view_.rows_above + 1);
       row <= std::min(bottom, view_.rows_above + rows_shown()); ++row) {
    draw_row(row);
  }
}

// Whether the terminal shows the row as blank: every cell it shows is.
bool Renderer::shown_blank(int row) const {
  for (int column = view_.columns_left + 1; column <= view_.columns_left + columns_shown();
       ++column) {
    if (shadow(row, column) != blank) return false;
  }
  return true;
}

// Rows the terminal shows blank already are left alone; the others are
// erased from their column 1, one by one, or all with one erase below where
// the blanked rows reach the last row the terminal shows (the rows of a
// taller terminal below the model's are blank). A clear of a screen that is
// blank already sends nothing, as the second of two clears in a row.
void Renderer::rows_blanked(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, cells_.height());
  if (top > bottom) return;
  flush_blanks();
  const int last_shown = view_.rows_above + rows_shown();
  const bool to_the_end = bottom >= last_shown;
  bool erased_below = false;
  for (int row = top; row <= bottom; ++row) {
    const bool shown = row > view_.rows_above && row <= last_shown;
    if (shown && !erased_below && !shown_blank(row)) {
      move_to(row - view_.rows_above, 1);
      out_ += to_the_end ? erase_below : erase_to_row_end;
      erased_below = to_the_end;
    }
    std::fill_n(shadow_.begin() + static_cast<std::ptrdiff_t>(row - 1) * cells_.width(),
                cells_.width(), blank);
  }
  if (top == 1 && bottom == cells_.height()) {
    // A blank model shows the same from any row and column.
    view_.rows_above = 0;
    view_.columns_left = 0;
  }
}

// The row blanked, then the cells it shows up to the last one that is not
// blank; a row that came into view blank by a scroll or a clear is not
// blanked again.
void Renderer::draw_row(int row, bool blank_already) {
  const int terminal_row = row - view_.rows_above;
  if (!blank_already) {
    move_to(terminal_row, 1);
    out_ += erase_row;
  }
  int last = 0;
  for (int column = view_.columns_left + 1; column <= view_.columns_left + columns_shown();
       ++column) {
    int& cell = shadow(row, column);
    cell = cells_.at(row, column);
    if (cell != blank) last = column;
  }
  for (int column = view_.columns_left + 1; column <= last; ++column) {
    if (shadow(row, column) == blank) continue;
    move_to(terminal_row, column - view_.columns_left);
    append_glyph(static_cast<std::uint8_t>(shadow(row, column)));
  }
}

void Renderer::redraw() {
  flush_blanks();
  if (shape_.now != CursorShape::hidden) out_ += hide_cursor;
  shape_.now = CursorShape::hidden;
  out_ += whole_region;
  region_.top = 0;
  region_.bottom = 0;
  out_ += clear_whole;
  at_.row = 1;
  at_.column = 1;
  view_.rows_above = first_row_for(cells_.cursor_row());
  view_.columns_left = first_column_for(cells_.cursor_column());
  for (int row = view_.rows_above + 1; row <= view_.rows_above + rows_shown(); ++row)
    draw_row(row, true);
}

// The model's cursor has gone below the rows the terminal shows: the whole
// screen scrolls up by that many rows, and the rows that come into view are
// drawn. A scroll region of the model's is given up for it; the next scroll
// of the model sets it again.
void Renderer::scroll_view(int rows) {
  if (region_.top != 0) {
    out_ += whole_region;
    region_.top = 0;
    region_.bottom = 0;
    at_.row = 0;
    at_.column = 0;
  }
  move_to(rows_now_, 1);
  for (int i = 0; i < rows; ++i) {
    if (line_moves_) {
      out_ += static_cast<char>(line_feed);
    } else {
      out_ += region_scroll_up;
    }
  }
  view_.rows_above += rows;
  for (int row = view_.rows_above + rows_shown() - rows + 1; row <= view_.rows_above + rows_shown();
       ++row) {
    draw_row(row, true);
  }
}

// The cursor's net change since the last present. A show goes after the
// output gathered since, with the cursor already in place. A hide waits for
// the next wait (before_wait), as a short update in one write shows no
// travel; over a long update the cursor is hidden first, and shown again
// after it where it is to show.
void Renderer::send_cursor_shape() {
  if (!cells_.cursor_shape()) return;
  const CursorShape shape = *cells_.cursor_shape();
  if (shape_.now != CursorShape::hidden && out_.size() > long_update) {
    out_.insert(0, hide_cursor);
    shape_.now = CursorShape::hidden;
  }
  if (shape == CursorShape::hidden || shape_.now == shape) return;
  shape_.changed = true;
  if (shape_.now == std::nullopt || shape_.now == CursorShape::hidden) {
    out_ += show_cursor;
  }
  if (shape_.sent != shape) {
    const ShapeBytes& shapes = setup_.linux_console ? linux_console_shapes : cursor_style_shapes;
    out_ += shape == CursorShape::underline ? shapes.underline : shapes.half_block;
    shape_.sent = shape;
  }
  shape_.now = shape;
}

void Renderer::present() {
  flush_blanks();
  const int above = first_row_for(cells_.cursor_row());
  if (first_column_for(cells_.cursor_column()) != view_.columns_left) {
    redraw();
  } else if (above > view_.rows_above && above - view_.rows_above < rows_shown()) {
    scroll_view(above - view_.rows_above);
  } else if (above != view_.rows_above) {
    redraw();
  }
  if (cells_.cursor_shown() && cells_.cursor_row() > 0 &&
      shows(cells_.cursor_row(), cells_.cursor_column())) {
    move_to(cells_.cursor_row() - view_.rows_above, cells_.cursor_column() - view_.columns_left);
  }
  send_cursor_shape();
}

void Renderer::before_wait() {
  if (!cells_.cursor_shown() && shape_.now != CursorShape::hidden) {
    out_ += hide_cursor;
    shape_.now = CursorShape::hidden;
  }
}

// Each step only where the terminal may need it: the scroll region reset
// with the cursor kept in place, the cursor shown, and its shape reset only
// when the game changed it, so that a shape the user chose for the shell
// survives a game that never showed its cursor.
void Renderer::append_give_back(std::string& bytes, bool region_set, bool cursor_shown) const {
  if (region_set) {
    bytes += keep_cursor;
    bytes += whole_region;
    bytes += back_to_kept_cursor;
  }
  if (!cursor_shown) bytes += show_cursor;
  if (shape_.changed) {
    bytes += (setup_.linux_console ? linux_console_shapes : cursor_style_shapes).as_found;
  }
}

std::string Renderer::crash_bytes() const {
  std::string bytes;
  append_give_back(bytes, true, false);
  return bytes;
}

bool Renderer::crash_bytes_changed() {
  if (!shape_.changed || shape_.change_told) return false;
  shape_.change_told = true;
  return true;
}

void Renderer::give_back() {
  flush_blanks();
  if (cells_.cursor_row() > 0 && shows(cells_.cursor_row(), cells_.cursor_column())) {
    move_to(cells_.cursor_row() - view_.rows_above, cells_.cursor_column() - view_.columns_left);
  }
  append_give_back(out_, region_.top != 0,
                   shape_.now.has_value() && shape_.now != CursorShape::hidden);
  region_.top = 0;
  region_.bottom = 0;
  at_.row = 0;
  at_.column = 0;
  shape_.now.reset();
}

void Renderer::stop() {
  give_back();
  shape_.sent.reset();
}

void Renderer::end() { give_back(); }

std::string Renderer::take_bytes() {
  flush_blanks();
  std::string taken;
  taken.swap(out_);
  return taken;
}

}  // namespace ninthwise
