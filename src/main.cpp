// The program's entry: the game on the process's terminal, then the end the
// game asked for, by exit status or by the signal that stopped it.
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "console/terminal/posix_terminal.hpp"
#include "console/terminal/signals.hpp"
#include "game/program.hpp"

namespace {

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
