// Line input: prompting, reading the typed line's items against the list, and
// asking again with "Redo from start" until a whole line fits.
#include "editor/line_input.hpp"

#include "editor/line_editor.hpp"
#include "errors/messages.hpp"
#include "errors/run_time_error.hpp"
#include "forms/scan.hpp"

namespace ninthwise {

namespace {

constexpr std::string_view question_mark = "? ";
constexpr std::uint8_t line_end = 13;

ItemValue read_item(ItemKind kind, std::string_view line, std::size_t& position) {
  if (kind == ItemKind::text) return scan_text_item(line, position);
  return scan_number(line, position);
}

// True when the line holds exactly the listed items, separated by commas;
// the values read are appended in list order. A run-time error raised by the
// number rule passes through to the caller.
bool read_items(std::string_view line, std::span<const ItemKind> items,
                std::vector<ItemValue>& values) {
  std::size_t position = 0;
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (index > 0) {
      if (position >= line.size() || line[position] != ',') return false;
      ++position;
    }
    values.push_back(read_item(items[index], line, position));
  }
  return position == line.size();
}

}  // namespace

std::vector<ItemValue> LineInput::input_line(std::string_view prompt, QuestionMark mark,
                                             AfterEntry after_entry,
                                             std::span<const ItemKind> items, CallSite site) try {
  for (;;) {
    screen_.put_text(prompt);
    if (mark == QuestionMark::shown) screen_.put_text(question_mark);
    const Text line = LineEditor(screen_, keys_).edit_line();
    if (after_entry == AfterEntry::next_line) screen_.input_line_end(!keys_.input_redirected());

    // Values go to the caller only from a line that fits as a whole.
    std::vector<ItemValue> values;
    try {
      if (read_items(line, items, values)) return values;
    } catch (const RunTimeError& error) {
      screen_.put_char(line_end);
      screen_.put_text(message_text(ErrorClass::numbered_error, error.number));
    }
    screen_.put_char(line_end);
    screen_.put_text(message_text(ErrorClass::report_piece, piece_redo_from_start));
    screen_.put_char(line_end);
    screen_.present();
  }
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

Text LineInput::input_text(CallSite site) {
  constexpr ItemKind items[] = {ItemKind::text};
  return std::get<Text>(
      std::move(input_line("", QuestionMark::shown, AfterEntry::next_line, items, site).front()));
}

Number LineInput::input_number(CallSite site) {
  constexpr ItemKind items[] = {ItemKind::number};
  return std::get<Number>(
      input_line("", QuestionMark::shown, AfterEntry::next_line, items, site).front());
}

}  // namespace ninthwise
