// The line editor: its key table, the two modes, the batch of typed-ahead
// characters and the echo that keeps the screen in step with the line.
#include "editor/line_editor.hpp"

#include <algorithm>
#include <cstdint>

#include "errors/run_time_error.hpp"

namespace ninthwise {

namespace {

// Typed-ahead characters are echoed this many at a time, so that a fast
// typist or a redirected input costs one rewrite of the screen per batch.
constexpr std::size_t batch_size = 16;
constexpr std::size_t tab_stop = 8;
constexpr std::uint8_t blank = ' ';

bool is_word_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

EditAction LineEditor::action_of(KeyEvent key) {
  switch (key.kind) {
    case KeyEvent::Kind::ctrl_break:
      return EditAction::break_key;
    case KeyEvent::Kind::extended:
      return extended_keys[key.code].action;
    case KeyEvent::Kind::character:
      break;
  }
  return key.code < control_actions.size() ? control_actions[key.code] : EditAction::character;
}

// The keys that end insert mode before they act.
bool LineEditor::leaves_insert_mode(EditAction action) {
  switch (action) {
    case EditAction::enter:
    case EditAction::erase_line:
    case EditAction::erase_to_end:
    case EditAction::line_start:
    case EditAction::line_end:
    case EditAction::left:
    case EditAction::right:
    case EditAction::word_left:
    case EditAction::word_right:
    case EditAction::ignore_leave_insert:
    case EditAction::break_key:
      return true;
    default:
      return false;
  }
}

Text LineEditor::edit_line() {
  start_line();
  for (;;) {
    // Typed-ahead keys gather in the batch; it is echoed once the typist
    // pauses. A redirected input never pauses, so it is echoed batch by batch.
    if (!keys_.input_redirected() && !keys_.key_waiting()) place_batch();
    if (echo_) {
      screen_.show_cursor(insert_mode_ ? CursorShape::half_block : CursorShape::underline);
    }
    const std::optional<KeyEvent> key = keys_.read_key();
    if (echo_) screen_.hide_cursor();
    if (!key) stop_at_end_of_input();

    const EditAction action = action_of(*key);
    if (action == EditAction::character) {
      if (batch_.size() == batch_size) place_batch();
      batch_.push_back(static_cast<char>(key->code));
      continue;
    }
    place_batch();
    if (leaves_insert_mode(action)) insert_mode_ = false;
    if (action == EditAction::enter) return finish();
    perform(action);
  }
}

void LineEditor::start_line() {
  line_.clear();
  cursor_ = 0;
  insert_mode_ = false;
  batch_.clear();
  echo_ = !(screen_.output_redirected() && keys_.input_redirected());
  if (echo_ && screen_.cursor_column() > screen_.width()) {
    // A pending wrap: the line begins on the next row, so the cursor is
    // shown there from the start (making that row first if need be).
    screen_.echo_char(blank);
    screen_.set_cursor_position(screen_.cursor_row(), 1);
  }
  start_row_ = screen_.cursor_row();
  start_column_ = std::min(screen_.cursor_column(), screen_.width());
}

void LineEditor::perform(EditAction action) {
  switch (action) {
    case EditAction::backspace:
      if (cursor_ > 0) {
        --cursor_;
        erase(cursor_, 1);
      } else if (!line_.empty()) {
        erase(0, 1);
      }
      break;
    case EditAction::erase_under:
      if (cursor_ < line_.size()) erase(cursor_, 1);
      break;
    case EditAction::tab:
      place(Text(tab_stop - cursor_ % tab_stop, static_cast<char>(blank)));
      break;
    case EditAction::switch_mode:
      insert_mode_ = !insert_mode_;
      break;
    case EditAction::erase_line:
      cursor_ = 0;
      erase(0, line_.size());
      break;
    case EditAction::erase_to_end:
      erase(cursor_, line_.size() - cursor_);
      break;
    case EditAction::line_start:
      move_cursor(0);
      break;
    case EditAction::line_end:
      move_cursor(line_.size());
      break;
    case EditAction::left:
      if (cursor_ > 0) move_cursor(cursor_ - 1);
      break;
    case EditAction::right:
      if (cursor_ < line_.size()) {
        move_cursor(cursor_ + 1);
      } else {
        batch_.push_back(static_cast<char>(blank));
      }
      break;
    case EditAction::word_left: {
      std::size_t index = cursor_;
      while (index > 0 && !is_word_character(line_[index - 1])) --index;
      while (index > 0 && is_word_character(line_[index - 1])) --index;
      move_cursor(index);
      break;
    }
    case EditAction::word_right: {
      std::size_t index = cursor_;
      while (index < line_.size() && is_word_character(line_[index])) ++index;
      while (index < line_.size() && !is_word_character(line_[index])) ++index;
      move_cursor(index);
      break;
    }
    case EditAction::break_key:
      stop_for_break();
    case EditAction::bell:
      screen_.sound_bell();
      break;
    case EditAction::character:
    case EditAction::enter:
    case EditAction::ignore_leave_insert:
    case EditAction::ignore:
      break;
  }
}

Text LineEditor::finish() {
  // The echo is already complete and the cursor stands where Enter was
  // pressed, which is where the output goes on.
  if (screen_.output_redirected()) screen_.write_output(line_);
  screen_.present();
  return std::move(line_);
}

void LineEditor::stop_for_break() {
  move_cursor(line_.size());
  screen_.present();
  stop_on_break();
}

void LineEditor::stop_at_end_of_input() {
  place_batch();
  move_cursor(line_.size());
  screen_.present();
  raise_error(input_past_end);
}

void LineEditor::place_batch() {
  if (batch_.empty()) return;
  const Text batch = std::move(batch_);
  batch_.clear();
  place(batch);
}

void LineEditor::place(std::string_view characters) {
  const std::size_t new_length = insert_mode_ ? line_.size() + characters.size()
                                              : std::max(line_.size(), cursor_ + characters.size());
  if (new_length > longest_line) {
    screen_.sound_bell();
    return;
  }
  const std::size_t old_length = line_.size();
  if (insert_mode_) {
    line_.insert(cursor_, characters);
  } else {
    line_.replace(cursor_, std::min(characters.size(), line_.size() - cursor_), characters);
  }
  const std::size_t from = cursor_;
  cursor_ += characters.size();
  redraw(from, old_length);
}

void LineEditor::erase(std::size_t from, std::size_t count) {
  if (count == 0) return;
  const std::size_t old_length = line_.size();
  line_.erase(from, count);
  redraw(from, old_length);
}

void LineEditor::move_cursor(std::size_t index) {
  cursor_ = index;
  show_cursor_position();
}

// Rewrites the screen from the first changed position to the end of the
// text, blanks what a shorter text no longer covers, and puts the cursor on
// its index. The window is scrolled first to make room for every row the
// echo reaches, so that the text's rows are known before anything is drawn.
// Positions that have scrolled off the top of the window are gone for good
// and are skipped.
void LineEditor::redraw(std::size_t from, std::size_t old_length) {
  if (!echo_) return;
  const std::size_t end = std::max(line_.size(), old_length);
  make_room(std::max(end == 0 ? 0 : end - 1, cursor_));
  const int width = screen_.width();
  const std::int64_t rows_above = screen_.window_top() - start_row_;
  if (rows_above > 0) {
    const auto first_visible = static_cast<std::size_t>(rows_above * width - (start_column_ - 1));
    from = std::max(from, first_visible);
  }
  if (from < end) {
    Text shown = line_.substr(std::min(from, line_.size()));
    shown.append(end - std::max(from, line_.size()), static_cast<char>(blank));
    screen_.set_cursor_position(row_of(from), column_of(from));
    screen_.echo_text(shown);
  }
  show_cursor_position();
}

// The cursor on the position of its index. Just after a text that ends in
// the last column of the window's bottom row, that position lies below the
// window until the window scrolls up a row for it.
void LineEditor::show_cursor_position() {
  if (!echo_) return;
  make_room(cursor_);
  const int row = row_of(cursor_);
  if (row < screen_.window_top()) {
    screen_.set_cursor_position(screen_.window_top(), 1);
  } else {
    screen_.set_cursor_position(row, column_of(cursor_));
  }
}

// Scrolls the window up until the row of this position is on it; the text's
// start moves up with every row.
void LineEditor::make_room(std::size_t index) {
  const int missing = row_of(index) - screen_.window_bottom();
  if (missing <= 0) return;
  screen_.set_cursor_position(screen_.window_bottom(), 1);
  for (int row = 0; row < missing; ++row) screen_.echo_new_line();
  start_row_ -= missing;
}

int LineEditor::row_of(std::size_t index) const {
  const std::size_t offset = static_cast<std::size_t>(start_column_ - 1) + index;
  return start_row_ + static_cast<int>(offset / static_cast<std::size_t>(screen_.width()));
}

int LineEditor::column_of(std::size_t index) const {
  const std::size_t offset = static_cast<std::size_t>(start_column_ - 1) + index;
  return static_cast<int>(offset % static_cast<std::size_t>(screen_.width())) + 1;
}

}  // namespace ninthwise
