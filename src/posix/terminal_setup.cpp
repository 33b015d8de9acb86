// What the terminal is, from the environment and from the terminal itself.
#include "posix/terminal_setup.hpp"

#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <string_view>

namespace ninthwise {

namespace {

// Beyond this a terminal's reported size is taken as a mistake, not a screen.
constexpr int most_columns = 1000;
constexpr int most_rows = 1000;
constexpr TerminalSize standard_size{25, 80};

}  // namespace

std::optional<TerminalSize> size_of(int fd) {
  winsize size{};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

// The model takes the terminal's size at start and keeps it; the terminal
// keeps its own, which may change.
TerminalSetup terminal_setup(const EnvironmentLookup& environment, const LocaleCharset& charset,
                             std::optional<TerminalSize> size) {
  const char* term = environment("TERM");
  const TerminalSize start = size.value_or(standard_size);
  TerminalSetup setup;
  setup.width = std::clamp(start.columns, 1, most_columns);
  setup.height = std::clamp(start.rows, 2, most_rows);
  setup.dumb = term != nullptr && std::string_view(term) == "dumb";
  setup.renderer.utf8 = charset.utf8();
  if (!setup.renderer.utf8) setup.renderer.glyph_bytes = charset.glyph_bytes();
  setup.renderer.linux_console = term != nullptr && std::string_view(term).starts_with("linux");
  return setup;
}

// Raw mode turns the processing off; a display whose modes are the caller's
// may keep it.
bool line_moves_exact(int fd) {
  termios modes{};
  if (fd < 0 || tcgetattr(fd, &modes) != 0) return false;
  if ((modes.c_oflag & OPOST) == 0) return true;
  return (modes.c_oflag & (OCRNL | ONOCR | ONLRET)) == 0;
}

}  // namespace ninthwise
