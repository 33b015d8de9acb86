// A second reading of the bytes a terminal is sent, by libvterm's terminal,
// which was written without the renderer in mind: where the tests' own model
// and it see different screens, one of them reads a sequence otherwise than
// the renderer's author did.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ninthwise::testing {

class IndependentTerminal {
 public:
  IndependentTerminal(int rows, int columns);
  ~IndependentTerminal();
  // A copy reads the same bytes again.
  IndependentTerminal(const IndependentTerminal& other);
  IndependentTerminal& operator=(const IndependentTerminal& other);
  IndependentTerminal(IndependentTerminal&&) noexcept;
  IndependentTerminal& operator=(IndependentTerminal&&) noexcept;

  void feed(std::string_view bytes);

  // Rows and columns from 1; a cell never written holds a blank.
  char32_t glyph(int row, int column) const;
  int row() const;
  int column() const;
  bool cursor_visible() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ninthwise::testing
