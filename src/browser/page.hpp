// The page around the program: its terminal (xterm.js), which shows the
// bytes the program sends and gives the bytes its keys type, and the end of
// a run. The calls reach the page's script (web/ninthwise.js); the waits
// suspend the program and give the page's events their turn.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ninthwise::page {

struct TerminalSize {
  int rows;
  int columns;
};

// Bytes for the page's terminal to draw.
void show(std::string_view bytes);

// The bytes its keys typed since the last call, in order.
std::string take_typed();

// Its size now, and whether it has changed since the last call.
TerminalSize terminal_size();
bool take_resize();

// Suspends the program until the terminal types something or changes size,
// or the limit (none: no limit) has passed.
void wait(std::optional<std::chrono::milliseconds> limit);

// Suspends the program for this long, whatever the terminal does.
void sleep(std::chrono::milliseconds time);

// The run is over: the page offers another.
void run_ended(int status);

}  // namespace ninthwise::page
