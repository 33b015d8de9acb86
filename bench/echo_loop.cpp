// The floor for a typed letter's echo: a bare loop of poll(), read() and
// write() on a terminal in raw mode, nothing decoded, nothing drawn. bench/run
// times its echo beside the game's, and counts its wake-ups while it waits.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int main() {
  termios found{};
  if (tcgetattr(0, &found) != 0) return 1;
  termios raw = found;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  const char prompt[] = "? ";
  if (write(1, prompt, sizeof prompt - 1) < 0) return 1;
  for (;;) {
    pollfd ready{0, POLLIN, 0};
    if (poll(&ready, 1, -1) < 0) continue;
    char bytes[256];
    const ssize_t count = read(0, bytes, sizeof bytes);
    if (count <= 0) break;
    if (write(1, bytes, static_cast<size_t>(count)) < 0) break;
  }
  tcsetattr(0, TCSANOW, &found);
  return 0;
}
