// The print operations of the game: texts and Numbers as items, each with or
// without a line end, to the console or to a selected file channel.
#pragma once

#include <string_view>

#include "console/screen.hpp"
#include "errors/run_time_error.hpp"
#include "types/number.hpp"

namespace ninthwise {

// Whether a print item ends its line: printed, the next item starts the next
// line; omitted, it follows on the same line.
enum class LineEnd : bool { omitted, printed };

// A destination that can take the console's place for one print statement
// (a file channel). It applies its own fit rule and line end.
class PrintChannel {
 public:
  virtual void print_item(std::string_view bytes, bool line_end) = 0;

 protected:
  ~PrintChannel() = default;
};

class Printer {
 public:
  explicit Printer(Screen& screen) : screen_(screen) {}

  // An error raised while printing is reported at the call.
  void print_text(std::string_view text, LineEnd line_end, CallSite site = {});
  void print_number(Number value, LineEnd line_end, CallSite site = {});

  // A channel selected here takes the prints until one ends with a line end;
  // nullptr gives the console back.
  void select_destination(PrintChannel* channel) { channel_ = channel; }
  PrintChannel* destination() const { return channel_; }

 private:
  void print_item(std::string_view bytes, LineEnd line_end);

  Screen& screen_;
  PrintChannel* channel_ = nullptr;
};

}  // namespace ninthwise
