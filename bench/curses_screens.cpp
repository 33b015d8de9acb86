// The anchor of the terminal bytes: ncurses drawing the screens the game
// showed, one refresh per screen, on a pseudo-terminal of its own with
// TERM=xterm-256color, and the bytes each refresh sent. Built only for the
// benchmarks; the game itself never uses ncurses.
//
// Standard input holds the screens in turn, each a line
//   screen ROW COLUMN CURSOR
// (the cursor, 0-based; CURSOR 0 when it is hidden, 1 when it shows, 2 when
// it shows in the line editor's insert mode, which the game shows as a block
// and ncurses can only show as its very visible cursor) and then the
// screen's rows, one line each, as a terminal's capture gives them (UTF-8,
// trailing blanks left out). Standard output gets one line a screen: the
// bytes of its refresh. The setting up and the end of ncurses are not
// counted.
#include <curses.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int rows = 25;
constexpr int columns = 80;

// Everything the pseudo-terminal holds for its master side now: the writes
// of a refresh are all there when the refresh returns.
std::size_t drain(int master) {
  std::size_t count = 0;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return count;
    count += static_cast<std::size_t>(got);
  }
}

struct Shown {
  int row = 0;
  int column = 0;
  int cursor = 0;  // as curs_set takes it
  std::vector<std::string> lines;
};

bool read_screen(std::istream& in, Shown& shown) {
  std::string header;
  if (!std::getline(in, header)) return false;
  std::istringstream fields(header);
  std::string word;
  if (!(fields >> word >> shown.row >> shown.column >> shown.cursor) || word != "screen") {
    std::cerr << "not a screen header: " << header << "\n";
    std::exit(1);
  }
  shown.lines.assign(rows, "");
  for (std::string& line : shown.lines) {
    if (!std::getline(in, line)) {
      std::cerr << "a screen ends before its last row\n";
      std::exit(1);
    }
  }
  return true;
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "C.UTF-8");
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = rows;
  size.ws_col = columns;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  FILE* to_terminal = fdopen(slave, "w");
  FILE* from_terminal = fdopen(dup(slave), "r");
  SCREEN* screen = newterm("xterm-256color", to_terminal, from_terminal);
  if (screen == nullptr) {
    std::cerr << "ncurses knows no xterm-256color\n";
    return 1;
  }
  // Its best: raw, no translation of LF (so it may move by LF), scrolling
  // by the terminal's own scroll region and line insertion.
  raw();
  noecho();
  nonl();
  idlok(stdscr, TRUE);
  drain(master);

  Shown shown;
  while (read_screen(std::cin, shown)) {
    erase();
    for (int row = 0; row < rows; ++row) mvaddstr(row, 0, shown.lines[row].c_str());
    curs_set(shown.cursor);
    move(shown.row, shown.column);
    refresh();
    std::cout << drain(master) << "\n";
  }
  endwin();
  delscreen(screen);
  return 0;
}
