// What the terminal is, read once at start and again where it can change:
// its size, its character set (the locale's), whether it is the Linux
// console (by TERM), and whether its output processing passes CR and LF on
// as sent.
#pragma once

#include <functional>
#include <optional>

#include "posix/locale_charset.hpp"
#include "terminal/renderer.hpp"

namespace ninthwise {

struct TerminalSize {
  int rows;
  int columns;
};

// The terminal's size as it says it now, if it says (fd < 0: none).
std::optional<TerminalSize> size_of(int fd);

// An environment variable's value, or null where it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// What the terminal is taken to be at start: the model's size, fixed for
// the run; whether it says it is dumb (TERM=dumb: it understands printable
// text, CR, LF, BS and BEL, and no escape sequence); and how the renderer
// shows glyphs and the cursor's shapes.
struct TerminalSetup {
  int width = 80;
  int height = 25;
  bool dumb = false;
  RendererSetup renderer;
};

// The setup from TERM as the lookup gives it, the locale's character set and
// the size the terminal said at start (the standard screen where it said
// none).
TerminalSetup terminal_setup(const EnvironmentLookup& environment, const LocaleCharset& charset,
                             std::optional<TerminalSize> size);

// Whether CR and LF reach the terminal as they are, or LF as CR LF, which is
// the same from column 1 (the only place the renderer sends LF from as a
// move). False for no terminal or modes that cannot be read.
bool line_moves_exact(int fd);

}  // namespace ninthwise
