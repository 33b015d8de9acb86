// What a terminal that only prints shows after the bytes it was sent:
// printable text, CR, LF, BS and BEL, each as a dumb terminal takes it, and
// any other byte recorded as a fault. Terminals differ in one thing here,
// after a glyph in a row's last column: the DEC rule keeps the cursor there
// with a wrap pending (a BS then goes one column left of it, and only the
// next glyph wraps), others wrap at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ninthwise::testing {

class DumbReplay {
 public:
  enum class Wrap { pending, at_once };

  DumbReplay(int rows, int columns, Wrap wrap)
      : columns_(columns), wrap_(wrap), rows_(static_cast<std::size_t>(rows)) {}

  void feed(std::string_view bytes) {
    for (const char c : bytes) take(static_cast<unsigned char>(c));
  }

  // The rows without their trailing blanks, and all of them joined by '\n'
  // with the empty ones at the end left out.
  std::string row_text(int row) const {
    const std::string& text = rows_[static_cast<std::size_t>(row - 1)];
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::string screen_text() const {
    std::string text;
    std::size_t end = 0;
    for (int row = 1; row <= static_cast<int>(rows_.size()); ++row) {
      text += row_text(row);
      if (!row_text(row).empty()) end = text.size();
      text += '\n';
    }
    return text.substr(0, end);
  }
  int row() const { return row_; }
  int column() const { return column_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  void take(unsigned char byte) {
    if (byte >= 0x20 && byte < 0x7f) {
      glyph(static_cast<char>(byte));
    } else if (byte == '\r') {
      column_ = 1;
      pending_ = false;
    } else if (byte == '\n') {
      line_feed();
      pending_ = false;
    } else if (byte == '\b') {
      if (pending_) {
        pending_ = false;
        column_ = columns_ - 1;
      } else if (column_ > 1) {
        --column_;
      }
      if (column_ < 1) column_ = 1;
    } else if (byte != '\a') {
      faults_.push_back("byte " + std::to_string(byte));
    }
  }
  void glyph(char c) {
    if (pending_) {
      pending_ = false;
      column_ = 1;
      line_feed();
    }
    std::string& text = rows_[static_cast<std::size_t>(row_ - 1)];
    text.resize(static_cast<std::size_t>(columns_), ' ');
    text[static_cast<std::size_t>(column_ - 1)] = c;
    if (column_ < columns_) {
      ++column_;
    } else if (wrap_ == Wrap::pending) {
      pending_ = true;
    } else {
      column_ = 1;
      line_feed();
    }
  }
  void line_feed() {
    if (row_ < static_cast<int>(rows_.size())) {
      ++row_;
      return;
    }
    rows_.erase(rows_.begin());
    rows_.emplace_back();
  }

  int columns_;
  Wrap wrap_;
  std::vector<std::string> rows_;
  int row_ = 1;
  int column_ = 1;
  bool pending_ = false;
  std::vector<std::string> faults_;
};

}  // namespace ninthwise::testing
