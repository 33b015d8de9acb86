// The program's entry in a web page: the record's folder from the browser's
// storage, the game on the page's terminal, the last screen left standing,
// the record written back, and the page told that the run is over.
#include <string>

#include "browser/browser_terminal.hpp"
#include "browser/page.hpp"
#include "browser/record_storage.hpp"
#include "game/program.hpp"
#include "game/record.hpp"

int main() {
  ninthwise::RecordStorage storage("/ninthwise", std::string(ninthwise::record_file_name),
                                   NINTHWISE_FRESH_RECORD);
  ninthwise::BrowserTerminal terminal(storage);
  const ninthwise::ProgramExit exit = ninthwise::run_program(terminal);
  terminal.restore();
  storage.keep();
  ninthwise::page::run_ended(exit.status);
  return 0;
}
