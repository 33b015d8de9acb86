// The console on a POSIX terminal.
//
// Every byte sequence this file sends to the terminal, besides the glyphs of
// the cells (UTF-8, or '?' for a glyph beyond ASCII on another terminal):
//   ESC [ row ; column H   move the cursor (CUP)
//   CR                     move the cursor to column 1 of its row
//   CR LF                  move it to column 1 of the next row, where LF
//                          cannot scroll (not the region's last row)
//   ESC [ H ESC [ 2 J      clear the whole screen, the cursor at its top left
//   ESC [ 2 K              blank the cursor's row
//   ESC [ top ; bottom r   scroll only rows top to bottom (DECSTBM); the row
//                          below the text window then never moves
//   ESC [ r                scroll the whole screen again, as the shell expects
//   LF                     on the region's last row: scroll the region up
//   ESC D                  the same (IND), where the terminal's own output
//                          processing might turn CR or LF into other moves
//   ESC 7 ... ESC 8        keep the cursor where it is across ESC [ r, which
//                          would put it at the top left
//   ESC [ ? 25 l           hide the cursor: only the line editor shows it
//   ESC [ ? 25 h           show the cursor
//                          (both sent at present(), for the net change since
//                          the last one; a shape only when it differs from
//                          the last shape sent)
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
#include "console/terminal/posix_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "console/terminal/code_page.hpp"
#include "errors/run_time_error.hpp"
#include "numbers/host_clock.hpp"

namespace ninthwise {

namespace {

constexpr int blank = ' ';
constexpr std::uint8_t bell = 7;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;

// Beyond this a terminal's reported size is taken as a mistake, not a screen.
constexpr int most_columns = 1000;
constexpr int most_rows = 1000;
constexpr int standard_columns = 80;
constexpr int standard_rows = 25;

// A poll for a key asked again with nothing waiting blocks in poll(), which
// returns the moment a byte or a signal arrives: the length of the block
// never delays a key, it only sets how often an idle polling loop wakes up.
// Short at first, for a caller that polls between other work; longer once
// the caller is plainly doing nothing but wait, since every wake-up costs
// the process tens of microseconds in the kernel.
constexpr int peek_wait_ms = 5;
constexpr int idle_peek_wait_ms = 20;
constexpr int peeks_before_idle = 20;
// Without a wake pipe a signal could slip in just before poll(); waits then
// look at the signal record this often.
constexpr int unwoken_wait_ms = 250;

constexpr std::string_view hide_cursor = "\x1b[?25l";
constexpr std::string_view show_cursor = "\x1b[?25h";
constexpr std::string_view clear_whole = "\x1b[H\x1b[2J";
constexpr std::string_view erase_row = "\x1b[2K";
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

// CR and LF reach the terminal as they are, or as CR LF for LF, which is the
// same from column 1: the only place this file sends LF from. Raw mode turns
// the processing off; a display whose modes are the caller's may keep it.
bool line_moves_exact(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return false;
  if ((modes.c_oflag & OPOST) == 0) return true;
  return (modes.c_oflag & (OCRNL | ONOCR | ONLRET)) == 0;
}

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

// The locale's character set, by the names POSIX looks at in this order; the
// terminal is taken to speak UTF-8 when the locale does.
bool locale_is_utf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name;
    for (const char* c = value; *c != '\0'; ++c) {
      if (*c == '-' || *c == '_') continue;
      name += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    return name.find("utf8") != std::string::npos;
  }
  return false;
}

// A glyph that would act as a control on the terminal is shown as '?'.
bool safe_to_show(char32_t c) {
  return c >= 0x20 && !(c >= 0x7f && c < 0xa0) && !(c >= 0xd800 && c < 0xe000) && c <= 0x10ffff;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// Writes everything or answers the errno that stopped it. A stream left
// non-blocking by the caller is waited for rather than given up on.
int write_all(int fd, std::string_view bytes, const SignalWatch& signals) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, 1000);
      if ((ready.revents & POLLNVAL) != 0) return EBADF;
      if (signals.ending_signal() != 0) return EINTR;
      continue;
    }
    return written < 0 ? errno : EIO;
  }
  return 0;
}

}  // namespace

PosixTerminal::PosixTerminal(const TerminalStreams& streams)
    : input_fd_(streams.input),
      output_fd_(streams.output),
      input_is_tty_(isatty(streams.input) == 1),
      output_is_tty_(isatty(streams.output) == 1) {
  choose_display(streams);
  const char* term = std::getenv("TERM");
  linux_console_ = term != nullptr && std::string_view(term).starts_with("linux");
  utf8_ = locale_is_utf8();
  rows_now_ = standard_rows;
  columns_now_ = standard_columns;
  query_size();
  width_ = std::clamp(columns_now_, 1, most_columns);
  height_ = std::clamp(rows_now_, 2, most_rows);
  shadow_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
                 unknown_cell);
  if (input_is_tty_) {
    keyboard_fd_ = input_fd_;
    modes_saved_ = tcgetattr(keyboard_fd_, &saved_modes_) == 0;
  }
  // The crash path must be able to undo every change, so it is armed first.
  arm_emergency();
  enter_raw_mode();
  line_moves_ = display_fd_ >= 0 && line_moves_exact(display_fd_);
}

PosixTerminal::~PosixTerminal() {
  restore();
  if (own_display_fd_) close(display_fd_);
}

// Standard output when it is the terminal; when only the keyboard is at the
// terminal, the controlling terminal; else nothing is shown at all.
void PosixTerminal::choose_display(const TerminalStreams& streams) {
  if (output_is_tty_) {
    display_fd_ = output_fd_;
    return;
  }
  if (!input_is_tty_) return;
  const int fd = open(streams.controlling_terminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (isatty(fd) != 1) {
    close(fd);
    return;
  }
  display_fd_ = fd;
  own_display_fd_ = true;
}

// Keys arrive byte by byte as typed: nothing echoed, no signal from Ctrl-C,
// Ctrl-Z or Ctrl-\, no flow control by Ctrl-S and Ctrl-Q, Enter as 13, and
// output bytes as sent (every move is an explicit escape sequence).
void PosixTerminal::enter_raw_mode() {
  if (!modes_saved_) return;
  termios raw = saved_modes_;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // read() after poll() returns what is there; 0 then means the line hung up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  int result;
  do {
    result = tcsetattr(keyboard_fd_, TCSANOW, &raw);
  } while (result != 0 && errno == EINTR);
  raw_ = result == 0;
}

void PosixTerminal::leave_raw_mode() {
  if (!raw_) return;
  int result;
  do {
    result = tcsetattr(keyboard_fd_, TCSANOW, &saved_modes_);
  } while (result != 0 && errno == EINTR);
  raw_ = false;
}

void PosixTerminal::arm_emergency() {
  signals_.arm_emergency(keyboard_fd_, modes_saved_ ? &saved_modes_ : nullptr, display_fd_,
                         display_fd_ >= 0 ? give_back_bytes() : std::string{});
}

// The display's part of giving the terminal back, wherever the cursor is.
std::string PosixTerminal::give_back_bytes() const {
  std::string bytes;
  bytes += keep_cursor;
  bytes += whole_region;
  bytes += back_to_kept_cursor;
  bytes += show_cursor;
  // The shape is reset only when the game changed it, so a shape the user
  // chose for the shell survives a game that never showed its cursor.
  if (shape_changed_) {
    bytes += (linux_console_ ? linux_console_shapes : cursor_style_shapes).as_found;
  }
  return bytes;
}

DisplayMode PosixTerminal::display_mode() {
  // The game clears the screen before anything else, so the cursor's place
  // at start does not matter; asking the terminal would mean reading its
  // answer among the keys typed ahead.
  return DisplayMode{width_, height_, 1, 1};
}

bool PosixTerminal::shows(int row, int column) const {
  return display_fd_ >= 0 && !display_gone_ && row >= 1 && column >= 1 &&
         row <= std::min(height_, rows_now_) && column <= std::min(width_, columns_now_);
}

int& PosixTerminal::shadow(int row, int column) {
  return shadow_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(column - 1)];
}

// The shortest way there: CR, or CR LF where LF cannot scroll, in place of
// the six or more bytes of a move.
void PosixTerminal::move_to(int row, int column) {
  if (row == at_row_ && column == at_column_) return;
  if (column == 1 && at_row_ != 0 && line_moves_) {
    const bool next_row = row == at_row_ + 1 && at_row_ != region_bottom_ && row <= rows_now_;
    if (row == at_row_ || next_row) {
      display_out_ += '\r';
      if (next_row) display_out_ += '\n';
      at_row_ = row;
      at_column_ = 1;
      return;
    }
  }
  append_sequence(display_out_, row, column, 'H');
  at_row_ = row;
  at_column_ = column;
}

// At the cursor, which then moves one column right; in the terminal's last
// column a wrap is pending and its position is no longer taken as known.
void PosixTerminal::append_glyph(std::uint8_t byte) {
  char32_t glyph = glyph_of(byte);
  if (!safe_to_show(glyph) || (!utf8_ && glyph >= 0x7f)) glyph = '?';
  append_utf8(display_out_, glyph);
  if (at_column_ >= columns_now_ || at_column_ == 0) {
    at_row_ = 0;
    at_column_ = 0;
  } else {
    ++at_column_;
  }
}

// A byte for a standard output that is the terminal itself, outside the
// cells: the bell, or a report written before the screen exists.
void PosixTerminal::append_teletype(std::uint8_t byte) {
  if (display_fd_ < 0 || display_gone_) return;
  if (byte == bell) {
    display_out_ += '\a';
    return;
  }
  if (byte == carriage_return || byte == line_feed) {
    display_out_ += static_cast<char>(byte);
  } else {
    append_glyph(byte);
  }
  at_row_ = 0;
  at_column_ = 0;
}

void PosixTerminal::write_cell(int row, int column, std::uint8_t byte) {
  if (row < 1 || row > height_ || column < 1 || column > width_) return;
  int& cell = shadow(row, column);
  // Where the terminal's cursor already stands, the same glyph again costs
  // less than a move over it.
  if (cell == byte && (row != at_row_ || column != at_column_)) return;
  cell = byte;
  if (!shows(row, column)) return;
  move_to(row, column);
  append_glyph(byte);
}

void PosixTerminal::set_cursor(int row, int column) {
  cursor_row_ = std::clamp(row, 1, height_);
  cursor_column_ = std::clamp(column, 1, width_);
}

// Only recorded: a hide and a show between two presents cancel out, and
// present() sends what is left of them.
void PosixTerminal::set_cursor_shape(CursorShape shape) { shape_ = shape; }

// The cursor's net change since the last present. A hide goes before the
// output gathered since, so the cursor is never seen moving over it; a show
// goes after it, with the cursor already in place.
void PosixTerminal::send_cursor_shape() {
  if (!shape_ || display_fd_ < 0 || display_gone_ || shown_shape_ == shape_) return;
  const CursorShape shape = *shape_;
  if (shape == CursorShape::hidden) {
    display_out_.insert(0, hide_cursor);
    shown_shape_ = shape;
    return;
  }
  if (!shape_changed_) {
    shape_changed_ = true;
    arm_emergency();
  }
  if (shown_shape_ == std::nullopt || shown_shape_ == CursorShape::hidden) {
    display_out_ += show_cursor;
  }
  if (shape_sent_ != shape) {
    const ShapeBytes& shapes = linux_console_ ? linux_console_shapes : cursor_style_shapes;
    display_out_ += shape == CursorShape::underline ? shapes.underline : shapes.half_block;
    shape_sent_ = shape;
  }
  shown_shape_ = shape;
}

void PosixTerminal::scroll_rows(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, height_);
  if (top > bottom || display_fd_ < 0) return;  // no display: the shadow is never shown
  // The rows lie one after the other: one block move, then the new blank row.
  const auto row_start = [this](int row) {
    return shadow_.begin() + static_cast<std::ptrdiff_t>(row - 1) * width_;
  };
  std::copy(row_start(top + 1), row_start(bottom + 1), row_start(top));
  std::fill(row_start(bottom), row_start(bottom + 1), blank);
  if (display_gone_) return;
  if (top < bottom && bottom <= rows_now_) {
    if (region_top_ != top || region_bottom_ != bottom) {
      append_sequence(display_out_, top, bottom, 'r');
      region_top_ = top;
      region_bottom_ = bottom;
      at_row_ = 0;  // the region's change puts the cursor at the top left
      at_column_ = 0;
    }
    move_to(bottom, 1);
    // On the region's last row a line feed scrolls the region, as IND does.
    if (line_moves_) {
      display_out_ += '\n';
    } else {
      display_out_ += region_scroll_up;
    }
    return;
  }
  // The terminal has shrunk below the rows to scroll: draw what still shows.
  for (int row = top; row <= std::min(bottom, rows_now_); ++row) draw_row(row);
}

void PosixTerminal::blank_rows(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, height_);
  if (top > bottom) return;
  const bool whole_screen = top == 1 && bottom == height_;
  for (int row = top; row <= bottom; ++row) {
    bool was_blank = true;
    for (int column = 1; column <= width_; ++column) {
      int& cell = shadow(row, column);
      if (cell != blank) was_blank = false;
      cell = blank;
    }
    if (!whole_screen && !was_blank && row <= rows_now_ && display_fd_ >= 0 && !display_gone_) {
      move_to(row, 1);
      display_out_ += erase_row;
    }
  }
  if (whole_screen && display_fd_ >= 0 && !display_gone_) {
    display_out_ += clear_whole;
    at_row_ = 1;
    at_column_ = 1;
  }
}

// The row blanked, then its cells up to the last one that is not blank. A
// cell of unknown content is shown, and then known, as blank.
void PosixTerminal::draw_row(int row) {
  move_to(row, 1);
  display_out_ += erase_row;
  const int columns = std::min(width_, columns_now_);
  int last = 0;
  for (int column = 1; column <= columns; ++column) {
    int& cell = shadow(row, column);
    if (cell == unknown_cell) cell = blank;
    if (cell != blank) last = column;
  }
  for (int column = 1; column <= last; ++column) {
    move_to(row, column);
    append_glyph(static_cast<std::uint8_t>(shadow(row, column)));
  }
}

// Everything again from the shadow: after a resize, or when the terminal
// comes back from a stop, its screen may hold anything.
void PosixTerminal::repaint() {
  if (display_fd_ < 0 || display_gone_) return;
  query_size();
  display_out_ += hide_cursor;
  shown_shape_ = CursorShape::hidden;
  display_out_ += whole_region;
  region_top_ = 0;
  region_bottom_ = 0;
  display_out_ += clear_whole;
  at_row_ = 1;
  at_column_ = 1;
  for (int row = 1; row <= std::min(height_, rows_now_); ++row) draw_row(row);
  present();
}

void PosixTerminal::query_size() {
  winsize size{};
  if (display_fd_ >= 0 && ioctl(display_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    rows_now_ = size.ws_row;
    columns_now_ = size.ws_col;
  }
}

void PosixTerminal::present() {
  if (shape_.value_or(CursorShape::hidden) != CursorShape::hidden && cursor_row_ > 0 &&
      shows(cursor_row_, cursor_column_)) {
    move_to(cursor_row_, cursor_column_);
  }
  send_cursor_shape();
  flush(true);
}

// One write for the display and one for a redirected standard output. A
// display that fails has gone away (hang-up): the program ends as if hung up.
// Both are written before either failure is answered; later output to a
// stream that failed is dropped, so the end sequence can still run.
void PosixTerminal::flush(bool may_throw) {
  int display_error = 0;
  int stdout_error = 0;
  if (!display_out_.empty()) {
    if (display_fd_ >= 0 && !display_gone_) {
      display_error = write_all(display_fd_, display_out_, signals_);
      display_gone_ = display_error != 0;
    }
    display_out_.clear();
  }
  if (!stdout_out_.empty()) {
    if (!stdout_gone_) {
      stdout_error = write_all(output_fd_, stdout_out_, signals_);
      stdout_gone_ = stdout_error != 0;
    }
    stdout_out_.clear();
  }
  if (!may_throw) return;
  if (display_error == EINTR || stdout_error == EINTR) {
    throw HostSignal{signals_.ending_signal()};
  }
  if (display_error != 0) throw HostSignal{SIGHUP};
  switch (stdout_error) {
    case 0:
      return;
    case EPIPE:
      throw HostSignal{SIGPIPE};
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      raise_error(disk_full);
    default:
      raise_error(device_io_error);
  }
}

// The wake pipe is drained only where poll() found it readable: a handler
// records before it writes, so the record is looked at after every wake-up.
void PosixTerminal::attend_signals() {
  if (const int ending = signals_.ending_signal(); ending != 0) throw HostSignal{ending};
  if (restored_) return;
  if (signals_.take_stop()) suspend();
  if (signals_.take_continue()) resume();
  if (signals_.take_resize()) repaint();
}

// A stop from outside: the shell gets its terminal as it was, and on
// continuing the game gets its own back.
void PosixTerminal::suspend() {
  if (display_fd_ >= 0 && !display_gone_) {
    if (cursor_row_ > 0 && shows(cursor_row_, cursor_column_)) {
      move_to(cursor_row_, cursor_column_);
    }
    display_out_ += give_back_bytes();
    // The shell may change the shape while the game is stopped.
    shown_shape_.reset();
    shape_sent_.reset();
    region_top_ = 0;
    region_bottom_ = 0;
  }
  flush(true);
  leave_raw_mode();
  signals_.stop_process();
  signals_.take_continue();
  resume();
}

void PosixTerminal::resume() {
  enter_raw_mode();
  line_moves_ = display_fd_ >= 0 && line_moves_exact(display_fd_);
  repaint();
}

[[noreturn]] void PosixTerminal::keyboard_gone() {
  keyboard_gone_ = true;
  throw HostSignal{SIGHUP};
}

// Waits up to timeout_ms (-1: until something happens) for the keyboard or a
// signal; bytes read are decoded into the key queue. The keyboard's terminal
// gone (end of file, EIO, POLLHUP) ends the program as a hang-up.
bool PosixTerminal::gather_keys(int timeout_ms) {
  if (keyboard_gone_) keyboard_gone();
  if (timeout_ms < 0 && signals_.wake_fd() < 0) timeout_ms = unwoken_wait_ms;
  pollfd ready[2] = {{keyboard_fd_, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
  if (poll(ready, 2, timeout_ms) <= 0) return false;
  if ((ready[1].revents & POLLIN) != 0) signals_.drain_wake();
  if ((ready[0].revents & POLLIN) != 0) {
    char bytes[256];
    const ssize_t count = read(keyboard_fd_, bytes, sizeof bytes);
    if (count > 0) {
      last_byte_ = Clock::now();
      decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count)), decoded_);
      keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
      decoded_.clear();
      return true;
    }
    if (count == 0 || (errno != EINTR && errno != EAGAIN)) keyboard_gone();
    return false;
  }
  if ((ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) keyboard_gone();
  return false;
}

// An unfinished sequence (a lone Esc, say) resolves once nothing has come
// for the decoder's wait.
void PosixTerminal::settle_pending_sequence() {
  if (!decoder_.pending()) return;
  const auto quiet =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_byte_);
  decoder_.elapsed(quiet, decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
}

namespace {

int milliseconds_left(std::chrono::steady_clock::time_point since) {
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - since);
  return static_cast<int>(
      std::max<std::chrono::milliseconds::rep>((KeyDecoder::sequence_wait - quiet).count(), 1));
}

}  // namespace

std::optional<BiosKey> PosixTerminal::peek_key() {
  if (keys_.empty()) {
    attend_signals();
    int wait = empty_peeks_ == 0                  ? 0
               : empty_peeks_ < peeks_before_idle ? peek_wait_ms
                                                  : idle_peek_wait_ms;
    if (keyboard_fd_ < 0) {
      pause(std::chrono::milliseconds(wait));
    } else {
      if (decoder_.pending()) wait = std::min(wait, milliseconds_left(last_byte_));
      gather_keys(wait);
      settle_pending_sequence();
    }
  }
  if (keys_.empty()) {
    ++empty_peeks_;
    return std::nullopt;
  }
  empty_peeks_ = 0;
  return keys_.front();
}

BiosKey PosixTerminal::take_key() {
  while (keys_.empty()) {
    attend_signals();
    if (keyboard_fd_ < 0) raise_error(device_unavailable);
    gather_keys(decoder_.pending() ? milliseconds_left(last_byte_) : -1);
    settle_pending_sequence();
  }
  const BiosKey key = keys_.front();
  keys_.pop_front();
  empty_peeks_ = 0;
  return key;
}

void PosixTerminal::flush_keys() {
  if (keyboard_fd_ >= 0) tcflush(keyboard_fd_, TCIFLUSH);
  keys_.clear();
  decoder_ = KeyDecoder{};
  empty_peeks_ = 0;
}

void PosixTerminal::flush_keys_and_wait() {
  flush_keys();
  take_key();
}

bool PosixTerminal::stream_is_console(StandardStream stream) {
  return stream == StandardStream::input ? input_is_tty_ : output_is_tty_;
}

std::optional<std::uint8_t> PosixTerminal::read_input_byte() {
  while (input_next_ >= input_buffer_.size()) {
    if (input_ended_) return std::nullopt;
    attend_signals();
    pollfd ready[2] = {{input_fd_, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
    if (poll(ready, 2, signals_.wake_fd() < 0 ? unwoken_wait_ms : -1) <= 0) continue;
    if ((ready[1].revents & POLLIN) != 0) signals_.drain_wake();
    if (ready[0].revents == 0) continue;
    char bytes[4096];
    const ssize_t count = read(input_fd_, bytes, sizeof bytes);
    if (count > 0) {
      input_buffer_.assign(bytes, static_cast<std::size_t>(count));
      input_next_ = 0;
    } else if (count == 0 || errno == EBADF) {
      // A closed standard input has nothing more to give, like an empty one.
      input_ended_ = true;
    } else if (errno != EINTR && errno != EAGAIN) {
      input_ended_ = true;
      raise_error(device_io_error);
    }
  }
  return static_cast<std::uint8_t>(input_buffer_[input_next_++]);
}

void PosixTerminal::write_output_byte(std::uint8_t byte) {
  if (output_is_tty_) {
    append_teletype(byte);
  } else {
    stdout_out_ += static_cast<char>(byte);
  }
}

void PosixTerminal::direct_console_output(std::uint8_t byte) { write_output_byte(byte); }

bool PosixTerminal::set_break_checking(bool on) {
  // Raw mode already keeps the terminal's own Ctrl-C from acting; the flag is
  // only kept so that it reads back as the end sequence set it.
  const bool was = break_checking_;
  break_checking_ = on;
  return was;
}

// A sleep that a signal from outside still ends at once.
void PosixTerminal::pause(std::chrono::milliseconds time) {
  const auto deadline = Clock::now() + time;
  for (;;) {
    attend_signals();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd wake{signals_.wake_fd(), POLLIN, 0};
    if (poll(&wake, 1, static_cast<int>(std::min<decltype(left)>(left + 1, unwoken_wait_ms))) > 0) {
      signals_.drain_wake();
    }
  }
}

// Idempotent; also run by the destructor. The text on the screen stays.
void PosixTerminal::restore() {
  if (restored_) return;
  restored_ = true;
  if (display_fd_ >= 0 && !display_gone_) {
    if (cursor_row_ > 0 && shows(cursor_row_, cursor_column_)) {
      move_to(cursor_row_, cursor_column_);
    }
    display_out_ += give_back_bytes();
  }
  flush(false);
  leave_raw_mode();
  signals_.disarm_emergency();
}

TimeOfDay PosixTerminal::time_of_day() { return host_time_of_day(); }

}  // namespace ninthwise
