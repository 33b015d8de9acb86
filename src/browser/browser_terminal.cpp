#include "browser/browser_terminal.hpp"

#include <string>

#include "browser/page.hpp"
#include "numbers/host_clock.hpp"

namespace ninthwise {

namespace {

// The PC's text screen, which the page's terminal shows as far as it fits.
constexpr int screen_width = 80;
constexpr int screen_height = 25;

// xterm.js: UTF-8, the xterm cursor shapes, and CR and LF as sent.
RendererSetup page_renderer_setup() {
  RendererSetup setup;
  setup.utf8 = true;
  return setup;
}

}  // namespace

BrowserTerminal::BrowserTerminal(RecordStorage& storage)
    : storage_(storage),
      cells_(screen_width, screen_height),
      renderer_(cells_, page_renderer_setup()) {
  const page::TerminalSize size = page::terminal_size();
  renderer_.set_terminal_size(size.rows, size.columns);
  renderer_.set_line_moves(true);
}

// The game clears the screen before anything else.
DisplayMode BrowserTerminal::display_mode() {
  return DisplayMode{cells_.width(), cells_.height(), 1, 1};
}

void BrowserTerminal::write_cell(int row, int column, std::uint8_t byte) {
  cells_.write(row, column, byte);
  renderer_.cell_written(row, column, byte);
}

// The cursor and its shape are read from the cells at present().
void BrowserTerminal::set_cursor(int row, int column) { cells_.set_cursor(row, column); }

void BrowserTerminal::set_cursor_shape(CursorShape shape) { cells_.set_cursor_shape(shape); }

void BrowserTerminal::scroll_rows(int top, int bottom) {
  cells_.scroll(top, bottom);
  renderer_.rows_scrolled(top, bottom);
}

void BrowserTerminal::blank_rows(int top, int bottom) {
  cells_.blank(top, bottom);
  renderer_.rows_blanked(top, bottom);
}

void BrowserTerminal::show_rendered() { page::show(renderer_.take_bytes()); }

void BrowserTerminal::present() {
  last_peek_found_nothing_ = false;
  renderer_.present();
  show_rendered();
}

void BrowserTerminal::attend_resize() {
  if (!page::take_resize() || restored_) return;
  const page::TerminalSize size = page::terminal_size();
  renderer_.set_terminal_size(size.rows, size.columns);
  renderer_.redraw();
  renderer_.present();
  show_rendered();
}

void BrowserTerminal::read_typed() {
  const std::string typed = page::take_typed();
  const Clock::time_point now = Clock::now();
  if (!typed.empty()) {
    last_typed_ = now;
    decoder_.feed(typed, decoded_);
  } else if (decoder_.pending()) {
    decoder_.elapsed(std::chrono::duration_cast<std::chrono::milliseconds>(now - last_typed_),
                     decoded_);
  }
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
}

void BrowserTerminal::wait_for_page() {
  renderer_.before_wait();
  show_rendered();
  storage_.keep();
  std::optional<std::chrono::milliseconds> limit;
  if (decoder_.pending()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        last_typed_ + KeyDecoder::sequence_wait - Clock::now());
    limit = left.count() > 0 ? left : std::chrono::milliseconds(0);
  }
  page::wait(limit);
  attend_resize();
}

// The first peek after other work only looks; one asked again with nothing
// between is a polling loop that waits for a key, and suspends the program
// until the page types.
std::optional<BiosKey> BrowserTerminal::peek_key() {
  attend_resize();
  if (keys_.empty()) {
    if (last_peek_found_nothing_) wait_for_page();
    read_typed();
  }
  last_peek_found_nothing_ = keys_.empty();
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

BiosKey BrowserTerminal::take_key() {
  last_peek_found_nothing_ = false;
  attend_resize();
  read_typed();
  while (keys_.empty()) {
    wait_for_page();
    read_typed();
  }
  const BiosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void BrowserTerminal::flush_keys() {
  last_peek_found_nothing_ = false;
  page::take_typed();
  keys_.clear();
  decoder_ = KeyDecoder{};
}

void BrowserTerminal::flush_keys_and_wait() {
  flush_keys();
  take_key();
}

// Standard output is the console: the renderer places its bytes beside the
// cells, as for a terminal.
void BrowserTerminal::write_output_byte(std::uint8_t byte) { direct_console_output(byte); }

void BrowserTerminal::direct_console_output(std::uint8_t byte) {
  last_peek_found_nothing_ = false;
  renderer_.output_byte(byte);
}

bool BrowserTerminal::set_break_checking(bool on) {
  last_peek_found_nothing_ = false;
  const bool was = break_checking_;
  break_checking_ = on;
  return was;
}

// The page goes on drawing and typing meanwhile; what it types waits.
void BrowserTerminal::pause(std::chrono::milliseconds time) {
  last_peek_found_nothing_ = false;
  renderer_.before_wait();
  show_rendered();
  page::sleep(time);
}

// The last screen stays, with the terminal's own cursor shown.
void BrowserTerminal::restore() {
  if (restored_) return;
  // A resize since the last wait: the end is drawn for the size the page
  // has now.
  attend_resize();
  restored_ = true;
  renderer_.end();
  show_rendered();
}

TimeOfDay BrowserTerminal::time_of_day() {
  last_peek_found_nothing_ = false;
  return host_time_of_day();
}

}  // namespace ninthwise
