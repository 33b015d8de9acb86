// The screen model and the character output.
#include "console/screen.hpp"

#include <algorithm>

namespace ninthwise {

namespace {

constexpr std::uint8_t blank = ' ';
constexpr int tab_width = 8;

// The control bytes that act instead of showing their glyph.
enum Control : std::uint8_t {
  bell = 7,
  tab = 9,
  line_feed = 10,
  home = 11,
  form_feed = 12,
  carriage_return = 13,
  cursor_right = 28,
  cursor_left = 29,
  cursor_up = 30,
  cursor_down = 31,
};

// Decides both routing and counting: echo_char sends these bytes to control_byte, and
// redirected_byte leaves them out of the column. A control byte handled in control_byte but not
// listed here would be shown as a glyph.
bool acts(std::uint8_t c) {
  switch (c) {
    case bell:
    case tab:
    case line_feed:
    case home:
    case form_feed:
    case carriage_return:
    case cursor_right:
    case cursor_left:
    case cursor_up:
    case cursor_down:
      return true;
    default:
      return false;
  }
}

}  // namespace

Screen::Screen(Platform& platform, bool output_redirected)
    : platform_(platform), output_redirected_(output_redirected) {
  const DisplayMode mode = platform.display_mode();
  width_ = std::max(mode.width, 1);
  // At least two rows keep window_bottom() at 1 or more, so the clamp below has a valid range. The
  // last display row lies outside the window: with 25 rows, a cursor found on row 25 starts on row
  // 24.
  height_ = std::max(mode.height, 2);
  cursor_row_ = std::clamp(mode.cursor_row, window_top(), window_bottom());
  cursor_column_ = std::clamp(mode.cursor_column, 1, width_);
  platform_.set_cursor_shape(CursorShape::hidden);
}

void Screen::put_char(std::uint8_t c) {
  if (output_redirected_) {
    redirected_byte(c);
  } else {
    echo_char(c);
  }
}

void Screen::put_text(std::string_view text) {
  for (const char c : text) put_char(static_cast<std::uint8_t>(c));
}

void Screen::new_line() {
  if (output_redirected_) {
    redirected_byte(carriage_return);
  } else {
    echo_new_line();
  }
}

void Screen::echo_char(std::uint8_t c) {
  if (acts(c)) {
    control_byte(c);
  } else {
    write_printable(c);
  }
}

void Screen::echo_text(std::string_view text) {
  for (const char c : text) echo_char(static_cast<std::uint8_t>(c));
}

void Screen::write_printable(std::uint8_t c) {
  // The wrap waits for the next printable byte, so filling the last cell of the window does not
  // scroll it yet.
  if (cursor_column_ > width_) echo_new_line();
  platform_.write_cell(cursor_row_, cursor_column_, c);
  ++cursor_column_;
}

void Screen::control_byte(std::uint8_t c) {
  switch (c) {
    case bell:
      sound_bell();
      break;
    case tab:
      // The end of the row is a stop too: a row whose width is no multiple
      // of 8 ends in a shorter field, and a tab there must not spill its
      // blanks onto the next row.
      do {
        // At least one blank is written, even from a stop: at width 80, column 1 goes to 9 and
        // column 8 also to 9. From column 81 the first blank wraps, and the field then fills
        // columns 1 to 8 of the new row.
        write_printable(blank);
      } while ((cursor_column_ - 1) % tab_width != 0 && cursor_column_ <= width_);
      break;
    case line_feed:
    case carriage_return:
      echo_new_line();
      break;
    case home:
      cursor_row_ = window_top();
      cursor_column_ = 1;
      break;
    case form_feed:
      clear_screen();
      break;
    case cursor_right:
      if (cursor_column_ < width_) {
        ++cursor_column_;
      } else if (cursor_row_ != window_bottom()) {
        ++cursor_row_;
        cursor_column_ = 1;
      }
      break;
    case cursor_left:
      // A pending wrap is only cancelled: at width 80, column 81 becomes 80, still on the same
      // row.
      if (cursor_column_ > width_) {
        cursor_column_ = width_;
      } else if (cursor_column_ > 1) {
        --cursor_column_;
      } else if (cursor_row_ != window_top()) {
        --cursor_row_;
        cursor_column_ = width_;
      }
      break;
    case cursor_up:
      if (cursor_row_ != window_top()) --cursor_row_;
      break;
    case cursor_down:
      if (cursor_row_ != window_bottom()) ++cursor_row_;
      break;
    default:
      break;
  }
}

void Screen::echo_new_line() {
  cursor_column_ = 1;
  if (cursor_row_ >= window_bottom()) {
    cursor_row_ = window_bottom();
    scroll_window();
  } else {
    ++cursor_row_;
  }
}

void Screen::scroll_window() { platform_.scroll_rows(window_top(), window_bottom()); }

// Redirected output is a plain byte stream with CR LF line ends. The column
// counts what a reader would see: a byte with a glyph takes one column, a tab
// goes to the next stop, and the bytes that only act on the console take none.
void Screen::redirected_byte(std::uint8_t c) {
  // Either byte alone gives the full CR LF pair, so new_line() passes just the carriage return.
  if (c == carriage_return || c == line_feed) {
    platform_.write_output_byte(carriage_return);
    platform_.write_output_byte(line_feed);
    redirected_column_ = 1;
    return;
  }
  platform_.write_output_byte(c);
  if (c == tab) {
    // From column 1 this adds 8 and from column 8 it adds 1; both reach 9.
    redirected_column_ += tab_width - (redirected_column_ - 1) % tab_width;
  } else if (!acts(c)) {
    ++redirected_column_;
  }
}

int Screen::output_column() const {
  return output_redirected_ ? redirected_column_ : cursor_column_;
}

void Screen::fit_item(std::size_t length) {
  const int column = output_column();
  // At width 80 and column 71, 10 bytes fit exactly (70 + 10) and 11 start a new line. An item
  // longer than a row gets no second line end here; on the display, write_printable wraps it.
  if (length > 0 && column > 1 &&
      static_cast<std::size_t>(column - 1) + length > static_cast<std::size_t>(width_)) {
    new_line();
  }
}

void Screen::set_cursor_position(int row, int column) {
  cursor_row_ = std::clamp(row, window_top(), window_bottom());
  // Column width + 1 is accepted so that a position read during a pending wrap can be set again
  // unchanged.
  cursor_column_ = std::clamp(column, 1, width_ + 1);
}

void Screen::write_output(std::string_view bytes) {
  for (const char c : bytes) redirected_byte(static_cast<std::uint8_t>(c));
}

void Screen::input_line_end(bool echoed_on_display) {
  new_line();
  // Without redirection new_line() has already moved the display's cursor, and a second line end
  // would leave an empty row.
  if (output_redirected_ && echoed_on_display) echo_new_line();
}

void Screen::clear_screen(CallSite site) try {
  // Blanks the row below the window too, which scroll_window() never touches.
  platform_.blank_rows(1, height_);
  cursor_row_ = window_top();
  cursor_column_ = 1;
  present();
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void Screen::sound_bell(CallSite site) try {
  platform_.direct_console_output(bell);
  present();
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void Screen::show_cursor(CursorShape shape) {
  platform_.set_cursor_shape(shape);
  present();
}

void Screen::hide_cursor() { platform_.set_cursor_shape(CursorShape::hidden); }

void Screen::present() {
  // A pending wrap has no cell of its own, so the cursor is shown in the last column while the
  // model keeps width + 1.
  platform_.set_cursor(cursor_row_, std::min(cursor_column_, width_));
  platform_.present();
}

}  // namespace ninthwise
