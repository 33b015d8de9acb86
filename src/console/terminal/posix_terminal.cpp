// The console on a POSIX terminal. Every byte sequence sent to the display
// comes from the renderer (renderer.cpp lists them); this file writes them,
// and the bytes for a standard output that is the terminal itself.
#include "console/terminal/posix_terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/terminal/wait.hpp"
#include "errors/run_time_error.hpp"
#include "numbers/host_clock.hpp"

namespace ninthwise {

namespace {

// Beyond this a terminal's reported size is taken as a mistake, not a screen.
constexpr int most_columns = 1000;
constexpr int most_rows = 1000;
constexpr int standard_columns = 80;
constexpr int standard_rows = 25;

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

struct TerminalSize {
  int rows;
  int columns;
};

// The terminal's size as it says it now, if it says.
std::optional<TerminalSize> size_of(int fd) {
  winsize size{};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

// The model takes the terminal's size at start (the standard screen where it
// says none) and keeps it; the terminal keeps its own, which may change.
RendererSetup renderer_setup(int display_fd) {
  const char* term = std::getenv("TERM");
  const TerminalSize size =
      size_of(display_fd).value_or(TerminalSize{standard_rows, standard_columns});
  RendererSetup setup;
  setup.width = std::clamp(size.columns, 1, most_columns);
  setup.height = std::clamp(size.rows, 2, most_rows);
  setup.utf8 = locale_is_utf8();
  setup.linux_console = term != nullptr && std::string_view(term).starts_with("linux");
  return setup;
}

}  // namespace

PosixTerminal::PosixTerminal(const TerminalStreams& streams)
    : input_fd_(streams.input),
      output_fd_(streams.output),
      display_(streams.input, streams.output, streams.controlling_terminal),
      display_fd_(display_.fd()),
      modes_(display_.input_is_tty() ? streams.input : -1),
      keyboard_fd_(display_.input_is_tty() ? streams.input : -1),
      renderer_(renderer_setup(display_fd_)),
      keys_(keyboard_fd_, signals_),
      display_start_(display_.nonblocking() ? WriteStart::write_first : WriteStart::wait_first),
      stdout_start_(can_stall(streams.output) ? WriteStart::wait_first : WriteStart::write_first) {
  query_size();
  // The crash path must be able to undo every change, so it is armed first.
  arm_emergency();
  modes_.enter_raw();
  renderer_.set_line_moves(display_fd_ >= 0 && line_moves_exact(display_fd_));
}

PosixTerminal::~PosixTerminal() { restore(); }

void PosixTerminal::arm_emergency() {
  modes_.arm_emergency(signals_, display_fd_, renderer_.give_back_bytes());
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
  if (const auto size = size_of(display_fd_))
    renderer_.set_terminal_size(size->rows, size->columns);
}

void PosixTerminal::present() {
  note_other_call();
  const bool shape_changed = renderer_.shape_changed();
  renderer_.present();
  // The terminal is to be given its own cursor shape back from now on.
  if (!shape_changed && renderer_.shape_changed() && displayed()) arm_emergency();
  take_rendered();
  flush(true);
}

// One write for the display and one for a redirected standard output, each
// through the one wait. A display that fails has gone away (hang-up): the
// program ends as if hung up. Both are written before either failure is
// answered; later output to a stream that failed is dropped, so the end
// sequence can still run. A write that an ending signal cut short ends the
// program as that signal does at a key wait; what it had left is dropped,
// and later writes go out as far as the stream takes them without waiting.
void PosixTerminal::flush(bool may_throw) {
  int display_error = 0;
  int stdout_error = 0;
  if (!display_out_.empty()) {
    if (display_fd_ >= 0 && !display_gone_) {
      display_error = write_all(display_fd_, display_out_, signals_, display_start_);
      display_gone_ = display_error != 0 && display_error != EINTR;
    }
    display_out_.clear();
  }
  if (!stdout_out_.empty()) {
    if (!stdout_gone_) {
      stdout_error = write_all(output_fd_, stdout_out_, signals_, stdout_start_);
      stdout_gone_ = stdout_error != 0 && stdout_error != EINTR;
    }
    stdout_out_.clear();
  }
  if (!may_throw) return;
  if (display_error == EINTR || stdout_error == EINTR) {
    if (cut_write_thrown_) return;
    cut_write_thrown_ = true;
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

// Looked at by every key call, before it answers from keys already waiting
// too: a signal is acted on at once, not after the keys typed ahead.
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
  modes_.leave_raw();
  signals_.stop_process();
  signals_.take_continue();
  resume();
}

void PosixTerminal::resume() {
  modes_.enter_raw();
  renderer_.set_line_moves(display_fd_ >= 0 && line_moves_exact(display_fd_));
  repaint();
}

// The first peek after other work only looks; a peek asked again with
// nothing between is a polling loop that waits for a key, and blocks in the
// one wait until a byte or a signal comes (with a deadline only while a
// sequence is unfinished), so that it costs no wake-up at all while nobody
// types.
std::optional<BiosKey> PosixTerminal::peek_key() {
  attend_signals();
  if (!keys_.has_key()) {
    const bool waiting = last_peek_found_nothing_;
    if (keys_.read(waiting ? std::nullopt : std::optional(WaitClock::now())) == WaitEnd::signal) {
      attend_signals();
    }
  }
  last_peek_found_nothing_ = !keys_.has_key();
  if (last_peek_found_nothing_) return std::nullopt;
  return keys_.front();
}

BiosKey PosixTerminal::take_key() {
  note_other_call();
  attend_signals();
  if (keyboard_fd_ < 0 && !keys_.has_key()) raise_error(device_unavailable);
  while (!keys_.has_key()) {
    if (keys_.read(std::nullopt) == WaitEnd::signal) attend_signals();
  }
  return keys_.take();
}

void PosixTerminal::flush_keys() {
  note_other_call();
  if (keyboard_fd_ >= 0) tcflush(keyboard_fd_, TCIFLUSH);
  keys_.clear();
}

void PosixTerminal::flush_keys_and_wait() {
  flush_keys();
  take_key();
}

bool PosixTerminal::stream_is_console(StandardStream stream) {
  return stream == StandardStream::input ? display_.input_is_tty() : display_.output_is_tty();
}

std::optional<std::uint8_t> PosixTerminal::read_input_byte() {
  note_other_call();
  attend_signals();
  while (input_next_ >= input_buffer_.size()) {
    if (input_ended_) return std::nullopt;
    if (wait_for(input_fd_, WaitFor::readable, std::nullopt, signals_) != WaitEnd::ready) {
      attend_signals();
      continue;
    }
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
  note_other_call();
  if (display_.output_is_tty()) {
    if (displayed()) renderer_.write_output_byte(byte);
  } else {
    stdout_out_ += static_cast<char>(byte);
  }
}

void PosixTerminal::direct_console_output(std::uint8_t byte) { write_output_byte(byte); }

bool PosixTerminal::set_break_checking(bool on) {
  note_other_call();
  // Raw mode already keeps the terminal's own Ctrl-C from acting; the flag is
  // only kept so that it reads back as the end sequence set it.
  const bool was = break_checking_;
  break_checking_ = on;
  return was;
}

// A sleep that a signal from outside still ends at once.
void PosixTerminal::pause(std::chrono::milliseconds time) {
  note_other_call();
  const auto deadline = WaitClock::now() + time;
  attend_signals();
  while (wait_for(-1, WaitFor::readable, deadline, signals_) == WaitEnd::signal) {
    attend_signals();
  }
}

// Idempotent; also run by the destructor. The text on the screen stays.
void PosixTerminal::restore() {
  if (restored_) return;
  restored_ = true;
  if (displayed()) renderer_.give_back();
  take_rendered();
  flush(false);
  modes_.leave_raw();
  signals_.disarm_emergency();
}

TimeOfDay PosixTerminal::time_of_day() {
  note_other_call();
  return host_time_of_day();
}

}  // namespace ninthwise
