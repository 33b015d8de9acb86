// The program's entry: the game on the process's terminal, then the end the
// game asked for, by exit status or by the signal that stopped it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "console/terminal/posix_terminal.hpp"
#include "console/terminal/signals.hpp"
#include "game/program.hpp"

namespace {

// A standard stream the caller closed would otherwise be the number the
// next open takes: the wake pipe read as the keyboard, a record file written
// as the screen. Each closed one is the null device instead, so a closed
// input reads as an empty one and a closed output takes what it is given.
void make_standard_streams_valid() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number: this one, the ones below it
    // being valid already.
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0) return;
    if (null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

// Standard error is the last place left for a report that standard output
// did not take; if it fails too, there is nowhere else to say it.
void write_to_standard_error(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(2, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

int main() {
  make_standard_streams_valid();
  ninthwise::PosixTerminal terminal;
  const ninthwise::ProgramExit exit = ninthwise::run_program(terminal);
  terminal.restore();
  write_to_standard_error(exit.unwritten_report);
  if (exit.signal == 0) return exit.status;
  // A signal the caller chose to ignore (a closed pipe, a hang-up under
  // nohup) must not kill the process; the failure shows in the status.
  if (!terminal.caller_ignores(exit.signal)) ninthwise::die_by_signal(exit.signal);
  return 1;
}
