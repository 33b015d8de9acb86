// The line editor: one typed line of up to 255 characters, edited in place
// on the screen in overwrite or insert mode.
#pragma once

#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "console/text.hpp"

namespace ninthwise {

class LineEditor {
 public:
  LineEditor(Screen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

  // Edits a fresh line from the screen cursor; returns it at Enter.
  Text edit_line();

 private:
  Screen& screen_;
  KeySource& keys_;
};

}  // namespace ninthwise
