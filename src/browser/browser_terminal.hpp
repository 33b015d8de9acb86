// The console in a web page: the renderer draws the cells into the page's
// terminal as it draws them into a terminal that says xterm-256color in a
// UTF-8 locale, the key decoder turns what that terminal types into keys,
// and every wait for a key suspends the program until the page has typed.
// Standard input and output are the console; there are no signals.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "browser/record_storage.hpp"
#include "console/platform.hpp"
#include "terminal/cells.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"

namespace ninthwise {

class BrowserTerminal final : public Platform {
 public:
  // The storage is kept at every wait for a key, where the program holds no
  // file open.
  explicit BrowserTerminal(RecordStorage& storage);

  DisplayMode display_mode() override;
  void write_cell(int row, int column, std::uint8_t byte) override;
  void set_cursor(int row, int column) override;
  void set_cursor_shape(CursorShape shape) override;
  void scroll_rows(int top, int bottom) override;
  void blank_rows(int top, int bottom) override;

  std::optional<BiosKey> peek_key() override;
  BiosKey take_key() override;
  void flush_keys() override;
  void flush_keys_and_wait() override;

  bool stream_is_console(StandardStream) override { return true; }
  std::optional<std::uint8_t> read_input_byte() override { return std::nullopt; }
  void write_output_byte(std::uint8_t byte) override;
  void direct_console_output(std::uint8_t byte) override;
  bool output_failed() override { return false; }

  bool set_break_checking(bool on) override;
  void pause(std::chrono::milliseconds time) override;
  void present() override;
  void restore() override;
  TimeOfDay time_of_day() override;

 private:
  using Clock = std::chrono::steady_clock;

  // What the page has typed, decoded; a sequence left unfinished for the
  // decoder's wait is resolved as it stands.
  void read_typed();
  // Waits until the page types or changes size, with the decoder's deadline
  // while a sequence is unfinished.
  void wait_for_page();
  void attend_resize();
  void show_rendered();

  RecordStorage& storage_;
  // The screen's one copy, and the renderer that shows it on the page.
  Cells cells_;
  Renderer renderer_;
  KeyDecoder decoder_;
  std::vector<BiosKey> decoded_;
  std::deque<BiosKey> keys_;
  Clock::time_point last_typed_{};
  // The last peek found no key and nothing else was asked since: a peek now
  // is a polling loop waiting, and waits for the page.
  bool last_peek_found_nothing_ = false;
  bool restored_ = false;
  bool break_checking_ = true;
};

}  // namespace ninthwise
