// The console's test double: scripted keys and input bytes in, cells,
// cursor and the bytes of standard output out, and a clock the test sets.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/platform.hpp"

namespace ninthwise::testing {

// Thrown when the program waits for a key the script does not hold, so that
// a test never hangs.
struct ScriptExhausted {};

class TestConsole final : public Platform {
 public:
  struct Setup {
    int width = 80;
    int height = 25;
    bool input_is_console = true;
    bool output_is_console = true;
  };
  TestConsole() : TestConsole(Setup{}) {}
  explicit TestConsole(Setup setup);

  // Script: keys at the keyboard, bytes of a redirected standard input.
  void type(std::string_view characters);  // character keys
  void press(BiosKey key) { keys_.push_back(key); }
  void press_extended(std::uint8_t scan) { keys_.push_back(BiosKey{0, scan}); }
  void feed_input(std::string_view bytes);
  void set_time(TimeOfDay time) { time_ = time; }
  // The next present() with standard output to hand over loses those bytes
  // and calls `failure`, which throws as the host's failure would; from then
  // on output is dropped, as the host's is.
  void fail_output(std::function<void()> failure) { output_failure_ = std::move(failure); }

  // What the program did.
  std::uint8_t cell(int row, int column) const;
  // A row's bytes with trailing blanks cut.
  std::string row_text(int row) const;
  // Every row, each cut, joined by '\n', with trailing empty rows dropped.
  std::string screen_text() const;
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  CursorShape cursor_shape() const { return shape_; }
  const std::string& output() const { return output_; }          // standard output
  const std::string& console_output() const { return direct_; }  // direct console bytes
  int bells() const;
  std::size_t keys_left() const { return keys_.size(); }
  bool waited_after_flush() const { return waited_after_flush_; }
  bool restored() const { return restored_; }
  int presents() const { return presents_; }
  int scrolls() const { return scrolls_; }

  // Platform.
  DisplayMode display_mode() override;
  void write_cell(int row, int column, std::uint8_t byte) override;
  void set_cursor(int row, int column) override;
  void set_cursor_shape(CursorShape shape) override { shape_ = shape; }
  void scroll_rows(int top, int bottom) override;
  void blank_rows(int top, int bottom) override;
  std::optional<BiosKey> peek_key() override;
  BiosKey take_key() override;
  void flush_keys() override { keys_.clear(); }
  void flush_keys_and_wait() override;
  bool stream_is_console(StandardStream stream) override;
  std::optional<std::uint8_t> read_input_byte() override;
  void write_output_byte(std::uint8_t byte) override { output_.push_back(static_cast<char>(byte)); }
  void direct_console_output(std::uint8_t byte) override;
  bool output_failed() override { return output_failed_; }
  bool set_break_checking(bool on) override;
  void pause(std::chrono::milliseconds) override {}
  void present() override;
  void restore() override { restored_ = true; }
  TimeOfDay time_of_day() override { return time_; }

 private:
  Setup setup_;
  std::vector<std::uint8_t> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  CursorShape shape_ = CursorShape::underline;
  std::deque<BiosKey> keys_;
  std::deque<std::uint8_t> input_;
  std::string output_;
  std::size_t presented_ = 0;  // how much of output_ has been presented
  std::function<void()> output_failure_;
  bool output_failed_ = false;
  std::string direct_;
  TimeOfDay time_{12, 34, 56, 50};
  bool break_checking_ = true;
  bool waited_after_flush_ = false;
  bool restored_ = false;
  int presents_ = 0;
  int scrolls_ = 0;
  int empty_peeks_ = 0;
};

}  // namespace ninthwise::testing
