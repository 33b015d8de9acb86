// The console's test double.
#include "support/test_console.hpp"

#include <algorithm>

namespace ninthwise::testing {

// The grid is one vector, row after row, that starts as all blanks, so a cell never written reads
// as a space.
TestConsole::TestConsole(Setup setup)
    : setup_(setup),
      cells_(static_cast<std::size_t>(setup.width * setup.height), std::uint8_t{' '}) {}

void TestConsole::type(std::string_view characters) {
  for (const char c : characters) keys_.push_back(BiosKey{static_cast<std::uint8_t>(c), 0});
}

void TestConsole::feed_input(std::string_view bytes) {
  for (const char c : bytes) input_.push_back(static_cast<std::uint8_t>(c));
}

std::uint8_t TestConsole::cell(int row, int column) const {
  // Rows and columns count from 1: at width 80, row 2, column 1 is index 80. An index outside the
  // whole grid makes at() throw.
  return cells_.at(static_cast<std::size_t>((row - 1) * setup_.width + (column - 1)));
}

std::string TestConsole::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= setup_.width; ++column) {
    text.push_back(static_cast<char>(cell(row, column)));
  }
  // On an all-blank row the search gives npos, and adding 1 wraps it to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TestConsole::screen_text() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= setup_.height; ++row) rows.push_back(row_text(row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (const auto& row : rows) text += row + "\n";
  return text;
}

int TestConsole::bells() const {
  return static_cast<int>(std::count(output_.begin(), output_.end(), '\a') +
                          std::count(direct_.begin(), direct_.end(), '\a'));
}

DisplayMode TestConsole::display_mode() {
  return DisplayMode{setup_.width, setup_.height, cursor_row_, cursor_column_};
}

void TestConsole::write_cell(int row, int column, std::uint8_t byte) {
  cells_.at(static_cast<std::size_t>((row - 1) * setup_.width + (column - 1))) = byte;
}

void TestConsole::set_cursor(int row, int column) {
  cursor_row_ = row;
  cursor_column_ = column;
}

void TestConsole::scroll_rows(int top, int bottom) {
  // Going from the top down, each row is copied from the one below before that one is overwritten.
  // With top equal to bottom nothing is copied and the row is only blanked.
  for (int row = top; row < bottom; ++row) {
    for (int column = 1; column <= setup_.width; ++column) {
      write_cell(row, column, cell(row + 1, column));
    }
  }
  blank_rows(bottom, bottom);
  ++scrolls_;
}

void TestConsole::blank_rows(int top, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = 1; column <= setup_.width; ++column) write_cell(row, column, ' ');
  }
}

std::optional<BiosKey> TestConsole::peek_key() {
  // A wait for a key that the script will never give would spin for ever.
  constexpr int patience = 100000;
  if (keys_.empty()) {
    // Only peeks in an unbroken run of empty ones count, since a waiting key resets the count; the
    // 100001st throws.
    if (++empty_peeks_ > patience) throw ScriptExhausted{};
    return std::nullopt;
  }
  empty_peeks_ = 0;
  return keys_.front();
}

BiosKey TestConsole::take_key() {
  if (keys_.empty()) throw ScriptExhausted{};
  const BiosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void TestConsole::flush_keys_and_wait() {
  keys_.clear();
  waited_after_flush_ = true;
}

bool TestConsole::stream_is_console(StandardStream stream) {
  return stream == StandardStream::input ? setup_.input_is_console : setup_.output_is_console;
}

std::optional<std::uint8_t> TestConsole::read_input_byte() {
  if (input_.empty()) return std::nullopt;
  const std::uint8_t byte = input_.front();
  input_.pop_front();
  return byte;
}

// Redirected, these bytes join output_ in order with those of write_output_byte, and present() can
// drop them too.
void TestConsole::direct_console_output(std::uint8_t byte) {
  (setup_.output_is_console ? direct_ : output_).push_back(static_cast<char>(byte));
}

void TestConsole::present() {
  ++presents_;
  // Nothing fails until there are new bytes: with 10 presented and 14 held, the last 4 are cut;
  // with 10 held, the failure stays armed.
  if ((output_failure_ || output_failed_) && output_.size() > presented_) {
    output_.resize(presented_);
    if (!output_failed_) {
      // Set before the call because the callback throws, so later calls drop bytes without calling
      // it again. The throw skips the update of presented_, which already equals the cut size.
      output_failed_ = true;
      output_failure_();
    }
  }
  presented_ = output_.size();
}

bool TestConsole::set_break_checking(bool on) {
  const bool was = break_checking_;
  break_checking_ = on;
  return was;
}

}  // namespace ninthwise::testing
