// The program's entry: the game on the process's terminal, then the end the
// game asked for, by exit status or by the signal that stopped it.
#include "console/terminal/posix_terminal.hpp"
#include "console/terminal/signals.hpp"
#include "game/program.hpp"

int main() {
  ninthwise::PosixTerminal terminal;
  const ninthwise::ProgramExit exit = ninthwise::run_program(terminal);
  terminal.restore();
  if (exit.signal == 0) return exit.status;
  // A signal the caller chose to ignore (a closed pipe, a hang-up under
  // nohup) must not kill the process; the failure shows in the status.
  if (!terminal.caller_ignores(exit.signal)) ninthwise::die_by_signal(exit.signal);
  return 1;
}
