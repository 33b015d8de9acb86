// The print operations: one item at a time, fit rule first.
#include "console/print.hpp"

#include "forms/number_form.hpp"

namespace ninthwise {

namespace {
constexpr std::uint8_t line_end_byte = 13;
}

void Printer::print_text(std::string_view text, LineEnd line_end, CallSite site) try {
  print_item(text, line_end);
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void Printer::print_number(Number value, LineEnd line_end, CallSite site) try {
  print_item(format_number(value), line_end);
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void Printer::print_item(std::string_view bytes, LineEnd line_end) {
  const bool ends_line = line_end == LineEnd::printed;
  if (channel_ != nullptr) {
    PrintChannel* const channel = channel_;
    // The statement ends with its line end; the console is the destination
    // again even if the channel fails while taking the bytes.
    if (ends_line) channel_ = nullptr;
    channel->print_item(bytes, ends_line);
    return;
  }
  screen_.fit_item(bytes.size());
  screen_.put_text(bytes);
  if (ends_line) screen_.put_char(line_end_byte);
  screen_.present();
}

}  // namespace ninthwise
