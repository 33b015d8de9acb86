// libvterm behind the tests' own names.
#include "support/independent_terminal.hpp"

#include <vterm.h>

namespace ninthwise::testing {

// Wraps a libvterm terminal so that tests can feed it bytes and read back glyphs, the cursor and
// its visibility. Cells and cursor position are asked of libvterm when needed, while visibility
// arrives through a callback and is kept here. libvterm holds pointers to this object and its
// callbacks, so it cannot be copied and lives on the heap, where moving the owner leaves its
// address unchanged.
struct IndependentTerminal::State {
  State(int rows, int columns) : terminal(vterm_new(rows, columns)) {
    vterm_set_utf8(terminal, 1);
    screen = vterm_obtain_screen(terminal);
    callbacks.settermprop = [](VTermProp property, VTermValue* value, void* user) {
      if (property == VTERM_PROP_CURSORVISIBLE) static_cast<State*>(user)->visible = value->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~State() { vterm_free(terminal); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  VTerm* terminal;
  VTermScreen* screen;
  VTermScreenCallbacks callbacks{};
  bool visible = true;
  std::string fed;  // everything so far, for a copy to read again
};

IndependentTerminal::IndependentTerminal(int rows, int columns)
    : state_(std::make_unique<State>(rows, columns)) {}

IndependentTerminal::~IndependentTerminal() = default;

IndependentTerminal::IndependentTerminal(const IndependentTerminal& other) {
  int rows = 0;
  int columns = 0;
  // The copy starts from an empty terminal of the same size and replays all bytes fed so far,
  // which also brings back an unfinished sequence.
  vterm_get_size(other.state_->terminal, &rows, &columns);
  state_ = std::make_unique<State>(rows, columns);
  feed(other.state_->fed);
}

IndependentTerminal& IndependentTerminal::operator=(const IndependentTerminal& other) {
  // The temporary copy is moved in, so the old state is released only after the replay has
  // succeeded.
  if (this != &other) *this = IndependentTerminal(other);
  return *this;
}

IndependentTerminal::IndependentTerminal(IndependentTerminal&&) noexcept = default;
IndependentTerminal& IndependentTerminal::operator=(IndependentTerminal&&) noexcept = default;

void IndependentTerminal::feed(std::string_view bytes) {
  state_->fed += bytes;
  vterm_input_write(state_->terminal, bytes.data(), bytes.size());
}

char32_t IndependentTerminal::glyph(int row, int column) const {
  VTermScreenCell cell{};
  // libvterm counts from 0, so row 1, column 1 here is its 0, 0.
  const VTermPos position{row - 1, column - 1};
  // An empty cell has 0 as its first character and reads as a blank, like a position libvterm
  // refuses.
  if (vterm_screen_get_cell(state_->screen, position, &cell) == 0 || cell.chars[0] == 0) {
    return U' ';
  }
  return static_cast<char32_t>(cell.chars[0]);
}

int IndependentTerminal::row() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(state_->terminal), &position);
  return position.row + 1;
}

int IndependentTerminal::column() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(state_->terminal), &position);
  return position.col + 1;
}

bool IndependentTerminal::cursor_visible() const { return state_->visible; }

}  // namespace ninthwise::testing
