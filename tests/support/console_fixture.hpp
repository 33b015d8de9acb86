// The console as the program builds it, on the test double: the screen, the
// print operations, the keyboard source and the line input, each told from
// the double's setup whether its standard stream is redirected.
#pragma once

#include "console/keyboard.hpp"
#include "console/print.hpp"
#include "console/screen.hpp"
#include "editor/line_input.hpp"
#include "support/test_console.hpp"

namespace ninthwise::testing {

struct ConsoleFixture {
  explicit ConsoleFixture(TestConsole::Setup console_setup = {})
      : setup(console_setup),
        console(setup),
        screen(console, !setup.output_is_console),
        printer(screen),
        keys(console, !setup.input_is_console),
        input(screen, keys) {}
  // The parts refer to each other, so the whole stays where it was made.
  ConsoleFixture(const ConsoleFixture&) = delete;
  ConsoleFixture& operator=(const ConsoleFixture&) = delete;

  const TestConsole::Setup setup;
  TestConsole console;
  Screen screen;
  Printer printer;
  KeySource keys;
  LineInput input;
};

}  // namespace ninthwise::testing
