// The print operations: one item at a time, fit rule first.
#include "console/print.hpp"

#include "forms/number_form.hpp"

namespace ninthwise {

namespace {
constexpr std::uint8_t line_end_byte = 13;
}

void Printer::print_text(std::string_view text, bool line_end, CallSite site) try {
  print_item(text, line_end);
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void Printer::print_number(Number value, bool line_end, CallSite site) try {
  print_item(format_number(value), line_end);
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void Printer::print_item(std::string_view bytes, bool line_end) {
  if (channel_ != nullptr) {
    PrintChannel* const channel = channel_;
    // The statement ends with its line end; the console is the destination
    // again even if the channel fails while taking the bytes.
    if (line_end) channel_ = nullptr;
    channel->print_item(bytes, line_end);
    return;
  }
  screen_.fit_item(bytes.size());
  screen_.put_text(bytes);
  if (line_end) screen_.put_char(line_end_byte);
  screen_.present();
}

}  // namespace ninthwise
