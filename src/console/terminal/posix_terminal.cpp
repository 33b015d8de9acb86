// The console on a POSIX terminal. Every byte sequence sent to the display
// comes from the renderer (renderer.cpp lists them); this file writes them,
// and the bytes for a standard output that is the terminal itself.
#include "console/terminal/posix_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "errors/run_time_error.hpp"
#include "numbers/host_clock.hpp"

namespace ninthwise {

namespace {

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

// CR and LF reach the terminal as they are, or as CR LF for LF, which is the
// same from column 1: the only place the renderer sends LF from as a move.
// Raw mode turns the processing off; a display whose modes are the caller's
// may keep it.
bool line_moves_exact(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return false;
  if ((modes.c_oflag & OPOST) == 0) return true;
  return (modes.c_oflag & (OCRNL | ONOCR | ONLRET)) == 0;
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
  RendererSetup setup;
  setup.linux_console = term != nullptr && std::string_view(term).starts_with("linux");
  setup.utf8 = locale_is_utf8();
  // The model takes the terminal's size at start; the terminal keeps its own.
  renderer_.set_terminal_size(standard_rows, standard_columns);
  query_size();
  const int rows = renderer_.terminal_rows();
  const int columns = renderer_.terminal_columns();
  setup.width = std::clamp(columns, 1, most_columns);
  setup.height = std::clamp(rows, 2, most_rows);
  renderer_ = Renderer(setup);
  renderer_.set_terminal_size(rows, columns);
  if (input_is_tty_) {
    keyboard_fd_ = input_fd_;
    modes_saved_ = tcgetattr(keyboard_fd_, &saved_modes_) == 0;
  }
  // The crash path must be able to undo every change, so it is armed first.
  arm_emergency();
  enter_raw_mode();
  renderer_.set_line_moves(display_fd_ >= 0 && line_moves_exact(display_fd_));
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
                         display_fd_ >= 0 ? renderer_.give_back_bytes() : std::string{});
}

DisplayMode PosixTerminal::display_mode() {
  // The game clears the screen before anything else, so the cursor's place
  // at start does not matter; asking the terminal would mean reading its
  // answer among the keys typed ahead.
  return DisplayMode{renderer_.width(), renderer_.height(), 1, 1};
}

// The renderer's bytes join the display's output; they are dropped when
// there is no display to show them.
void PosixTerminal::take_rendered() {
  if (displayed()) {
    display_out_ += renderer_.take_bytes();
  } else {
    renderer_.take_bytes();
  }
}

void PosixTerminal::write_cell(int row, int column, std::uint8_t byte) {
  renderer_.write_cell(row, column, byte);
}

void PosixTerminal::set_cursor(int row, int column) { renderer_.set_cursor(row, column); }

// Only recorded: a hide and a show between two presents cancel out, and
// present() sends what is left of them.
void PosixTerminal::set_cursor_shape(CursorShape shape) { renderer_.set_cursor_shape(shape); }

void PosixTerminal::scroll_rows(int top, int bottom) {
  if (display_fd_ < 0) return;  // no display: the shadow is never shown
  renderer_.scroll_rows(top, bottom);
}

void PosixTerminal::blank_rows(int top, int bottom) { renderer_.blank_rows(top, bottom); }

// Everything again from the shadow: after a resize, or when the terminal
// comes back from a stop, its screen may hold anything.
void PosixTerminal::repaint() {
  if (!displayed()) return;
  query_size();
  renderer_.repaint();
  present();
}

void PosixTerminal::query_size() {
  winsize size{};
  if (display_fd_ >= 0 && ioctl(display_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    renderer_.set_terminal_size(size.ws_row, size.ws_col);
  }
}

void PosixTerminal::present() {
  const bool shape_changed = renderer_.shape_changed();
  renderer_.present();
  // The terminal is to be given its own cursor shape back from now on.
  if (!shape_changed && renderer_.shape_changed() && displayed()) arm_emergency();
  take_rendered();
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
  if (displayed()) {
    renderer_.give_back();
    renderer_.forget_cursor_shape();
  }
  take_rendered();
  flush(true);
  leave_raw_mode();
  signals_.stop_process();
  signals_.take_continue();
  resume();
}

void PosixTerminal::resume() {
  enter_raw_mode();
  renderer_.set_line_moves(display_fd_ >= 0 && line_moves_exact(display_fd_));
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
    if (displayed()) renderer_.teletype(byte);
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
  if (displayed()) renderer_.give_back();
  take_rendered();
  flush(false);
  leave_raw_mode();
  signals_.disarm_emergency();
}

TimeOfDay PosixTerminal::time_of_day() { return host_time_of_day(); }

}  // namespace ninthwise
