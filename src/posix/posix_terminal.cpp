// The console on a POSIX terminal. Every byte sent to the display comes from
// the display of the cells (renderer.cpp and dumb_display.cpp list them); this
// file writes them, and the bytes for a redirected standard output.
#include "posix/posix_terminal.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "errors/run_time_error.hpp"
#include "numbers/host_clock.hpp"
#include "posix/terminal_setup.hpp"
#include "posix/wait.hpp"
#include "terminal/dumb_display.hpp"
#include "terminal/renderer.hpp"

namespace ninthwise {

namespace {

// A terminal that says it is dumb gets the display that only prints, its
// glyphs in the terminal's character set; any other the renderer.
std::unique_ptr<Display> display_for(const Cells& cells, const TerminalSetup& setup) {
  if (setup.dumb) {
    return std::make_unique<DumbDisplay>(
        cells,
        setup.renderer.glyph_bytes.value_or(glyph_bytes_in_utf8_or_ascii(setup.renderer.utf8)));
  }
  return std::make_unique<Renderer>(cells, setup.renderer);
}

}  // namespace

PosixTerminal::PosixTerminal(const TerminalStreams& streams)
    : target_(streams.input, streams.output, streams.controlling_terminal),
      modes_(target_.input_is_tty() ? streams.input : -1),
      keyboard_fd_(target_.input_is_tty() ? streams.input : -1),
      setup_(terminal_setup(std::getenv, charset_, size_of(target_.fd()))),
      cells_(setup_.width, setup_.height),
      display_(display_for(cells_, setup_)),
      output_(target_.fd(), target_.nonblocking(), streams.output, signals_),
      keys_(keyboard_fd_, signals_, charset_.name()),
      input_(streams.input, signals_) {
  query_size();
  // Started in the background, the game takes the terminal only once it is
  // in the foreground, at its first present or key.
  if (in_foreground()) take_terminal();
}

bool PosixTerminal::in_foreground() const {
  const int fd = keyboard_fd_ >= 0 ? keyboard_fd_ : target_.fd();
  if (fd < 0) return true;
  const pid_t group = tcgetpgrp(fd);
  // Not the controlling terminal: there is no job control to give way to.
  return group < 0 || group == getpgrp();
}

// A job in the background that changes the terminal is stopped by SIGTTOU,
// unless its caller ignores that signal: the change would then simply
// happen under the shell. So the game does not touch the terminal until it
// is in the foreground: it stops as the kernel would stop it, or, where the
// caller ignores SIGTTOU, waits. A shell that brings a job to the
// foreground continues it, which ends the wait at once; the recheck covers
// a terminal handed over without that.
void PosixTerminal::wait_for_foreground() {
  constexpr auto recheck = std::chrono::seconds(1);
  while (!in_foreground()) {
    if (const int ending = signals_.ending_signal(); ending != 0) throw HostSignal{ending};
    if (!signals_.ignored_by_caller(SIGTTOU)) raise(SIGTTOU);
    if (in_foreground()) break;
    if (pause_until(WaitClock::now() + recheck, signals_) == WaitEnd::signal) {
      if (signals_.take_stop()) signals_.stop_process();
    }
  }
}

void PosixTerminal::take_terminal() {
  if (claimed_ || restored_) return;
  wait_for_foreground();
  // The crash path must be able to undo every change, so it is armed first.
  arm_emergency();
  modes_.enter_raw();
  display_->set_line_moves(line_moves_exact(target_.fd()));
  claimed_ = true;
}

PosixTerminal::~PosixTerminal() { restore(); }

void PosixTerminal::arm_emergency() {
  modes_.arm_emergency(signals_, target_.fd(), display_->crash_bytes());
}

DisplayMode PosixTerminal::display_mode() {
  // The game clears the screen before anything else, so the cursor's place
  // at start does not matter; asking the terminal would mean reading its
  // answer among the keys typed ahead.
  return DisplayMode{cells_.width(), cells_.height(), 1, 1};
}

// The display's bytes join the display target's output; they are dropped
// when there is no display to show them, or it is not the game's.
void PosixTerminal::gather_display_bytes() {
  const std::string bytes = display_->take_bytes();
  if (claimed_) output_.to_display(bytes);
}

void PosixTerminal::write_cell(int row, int column, std::uint8_t byte) {
  cells_.write(row, column, byte);
  display_->cell_written(row, column, byte);
}

// The cursor and its shape are only recorded: a hide and a show between two
// presents cancel out, and present() sends what is left of them.
void PosixTerminal::set_cursor(int row, int column) { cells_.set_cursor(row, column); }

void PosixTerminal::set_cursor_shape(CursorShape shape) { cells_.set_cursor_shape(shape); }

void PosixTerminal::scroll_rows(int top, int bottom) {
  cells_.scroll(top, bottom);
  display_->rows_scrolled(top, bottom);
}

void PosixTerminal::blank_rows(int top, int bottom) {
  cells_.blank(top, bottom);
  display_->rows_blanked(top, bottom);
}

// Everything again from the cells: after a resize, or when the terminal
// comes back from a stop, its screen may hold anything. It is drawn at a
// wait, which goes on at once: it is handed over now.
void PosixTerminal::repaint() {
  if (!output_.displayed()) return;
  query_size();
  display_->redraw();
  flush_output();
}

void PosixTerminal::query_size() {
  if (const auto size = size_of(target_.fd()))
    display_->set_terminal_size(size->rows, size->columns);
}

// Before any wait: the cursor as the model has it (a hide the display kept
// back is sent), and everything gathered handed over, the update on the
// display in one write, so that a player or a reader who waits for a prompt
// before answering sees it whole.
void PosixTerminal::before_waiting() {
  if (output_.displayed()) display_->before_wait();
  gather_display_bytes();
  output_.flush(TerminalOutput::Handover::all_gathered, TerminalOutput::OnFailure::end_program);
}

void PosixTerminal::present() { present_and_hand_over(TerminalOutput::Handover::what_is_due); }

void PosixTerminal::flush_output() {
  present_and_hand_over(TerminalOutput::Handover::all_gathered);
}

void PosixTerminal::present_and_hand_over(TerminalOutput::Handover what) {
  next_peek_only_looks();
  take_terminal();
  display_->present();
  // The crash path is to give back what the game has changed since.
  if (display_->crash_bytes_changed() && output_.displayed()) arm_emergency();
  gather_display_bytes();
  output_.flush(what, TerminalOutput::OnFailure::end_program);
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
  if (output_.displayed()) display_->stop();
  gather_display_bytes();
  output_.flush(TerminalOutput::Handover::all_gathered, TerminalOutput::OnFailure::end_program);
  modes_.leave_raw();
  signals_.stop_process();
  signals_.take_continue();
  resume();
}

// Continued in the background (a shell's bg) the game waits again for the
// foreground before it takes the terminal back.
void PosixTerminal::resume() {
  wait_for_foreground();
  modes_.enter_raw();
  display_->set_line_moves(line_moves_exact(target_.fd()));
  repaint();
}

// The first peek after other work only looks; a peek asked again with
// nothing between is a polling loop that waits for a key, and blocks in the
// one wait until a byte or a signal comes (with a deadline only while a
// sequence is unfinished), so that it costs no wake-up at all while nobody
// types.
std::optional<BiosKey> PosixTerminal::peek_key() {
  attend_signals();
  take_terminal();
  if (!keys_.has_key()) {
    const bool waiting = last_peek_found_nothing_;
    if (waiting) before_waiting();
    if (keys_.read(waiting ? std::nullopt : std::optional(WaitClock::now())) == WaitEnd::signal) {
      attend_signals();
    }
  }
  last_peek_found_nothing_ = !keys_.has_key();
  if (last_peek_found_nothing_) return std::nullopt;
  return keys_.front();
}

BiosKey PosixTerminal::take_key() {
  next_peek_only_looks();
  attend_signals();
  take_terminal();
  if (keyboard_fd_ < 0 && !keys_.has_key()) raise_error(device_unavailable);
  if (!keys_.has_key()) before_waiting();
  while (!keys_.has_key()) {
    if (keys_.read(std::nullopt) == WaitEnd::signal) attend_signals();
  }
  return keys_.take();
}

void PosixTerminal::flush_keys() {
  next_peek_only_looks();
  take_terminal();
  if (keyboard_fd_ >= 0) tcflush(keyboard_fd_, TCIFLUSH);
  keys_.clear();
}

void PosixTerminal::flush_keys_and_wait() {
  flush_keys();
  take_key();
}

// A dumb terminal is the console too: only the way of drawing on it differs.
bool PosixTerminal::stream_is_console(StandardStream stream) {
  return stream == StandardStream::input ? target_.input_is_tty() : target_.output_is_tty();
}

std::optional<std::uint8_t> PosixTerminal::read_input_byte() {
  next_peek_only_looks();
  attend_signals();
  if (!input_.has_buffered()) before_waiting();
  return input_.next_byte([this] { attend_signals(); });
}

void PosixTerminal::write_output_byte(std::uint8_t byte) { to_standard_output(byte, false); }

// The bell and the reports go out with the next present, and everything
// gathered before them.
void PosixTerminal::direct_console_output(std::uint8_t byte) { to_standard_output(byte, true); }

void PosixTerminal::to_standard_output(std::uint8_t byte, bool due_now) {
  next_peek_only_looks();
  if (target_.output_is_tty()) {
    if (output_.displayed()) display_->output_byte(byte);
  } else {
    output_.to_output(static_cast<char>(byte));
  }
  if (due_now) output_.make_due();
}

bool PosixTerminal::set_break_checking(bool on) {
  next_peek_only_looks();
  // Raw mode already keeps the terminal's own Ctrl-C from acting; the flag is
  // only kept so that it reads back as the end sequence set it.
  const bool was = break_checking_;
  break_checking_ = on;
  return was;
}

// A sleep that a signal from outside still ends at once.
void PosixTerminal::pause(std::chrono::milliseconds time) {
  next_peek_only_looks();
  const auto deadline = WaitClock::now() + time;
  attend_signals();
  before_waiting();
  while (pause_until(deadline, signals_) == WaitEnd::signal) {
    attend_signals();
  }
}

// Idempotent; also run by the destructor. The text on the screen stays.
void PosixTerminal::restore() {
  if (restored_) return;
  restored_ = true;
  if (claimed_ && output_.displayed()) {
    // A resize since the last wait: the end's output was drawn for the old
    // size and scroll region, so the screen is drawn again for the new one
    // before the shell gets it.
    if (signals_.take_resize()) {
      query_size();
      display_->redraw();
      display_->present();
    }
    display_->end();
  }
  gather_display_bytes();
  output_.flush(TerminalOutput::Handover::all_gathered, TerminalOutput::OnFailure::go_on);
  modes_.leave_raw();
  signals_.disarm_emergency();
}

TimeOfDay PosixTerminal::time_of_day() {
  next_peek_only_looks();
  return host_time_of_day();
}

}  // namespace ninthwise
