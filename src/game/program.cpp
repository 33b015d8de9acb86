// The program's state and its top.
#include "game/program.hpp"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "errors/messages.hpp"
#include "game/game_flow.hpp"

namespace ninthwise {

// Builds the state the game runs on and runs the game inside end_sequence; when that state cannot
// be allocated, report_startup_failure answers instead. Members are initialised in their order of
// declaration, and the constructor relies on it: the two console flags are read before screen,
// keys and end_sequence use them, and screen exists before printer and input. The steps handed to
// end_sequence capture this, so a Program must stay at one address, as it does on the heap in
// run_program.
Program::Program(Platform& host)
    : platform(host),
      input_is_console(host.stream_is_console(StandardStream::input)),
      output_is_console(host.stream_is_console(StandardStream::output)),
      screen(host, !output_is_console),
      printer(screen),
      keys(host, !input_is_console),
      input(screen, keys),
      channels(printer),
      end_sequence(host, screen, input_is_console, output_is_console) {
  end_sequence.add_clean_up_step([this] { channels.cancel_selection(); });
  end_sequence.add_closing_step([this] { channels.close_all_channels(); });
}

void give_up_set_id_rights() {
  const gid_t group = ::getgid();
  const uid_t user = ::getuid();
  // The saved ids too, so that nothing can take the rights back.
  if (::getegid() != group && ::setregid(group, group) != 0) std::abort();
  // The group is changed before the user, since giving up the user id can take away the right to
  // change groups.
  if (::geteuid() != user && ::setreuid(user, user) != 0) std::abort();
  if (::getegid() != group || ::geteuid() != user) std::abort();
}

ProgramExit report_startup_failure(Platform& platform, StartupFailure failure) {
  const std::string_view text = message_text(ErrorClass::startup_failure, failure);
  ProgramExit exit;
  bool written = false;
  try {
    platform.direct_console_text("\r\n");
    platform.direct_console_text(text);
    platform.direct_console_text("\r\n");
    platform.present();
    written = true;
  } catch (const RunTimeError&) {
  } catch (const HostSignal& host_signal) {
    exit.signal = host_signal.number;
  }
  // Covers both catches and a failure part way through, as written turns true only after present
  // has returned.
  if (!written) exit.unwritten_report = std::string(text) + '\n';
  platform.restore();
  return exit;
}

ProgramExit run_program(Platform& platform) {
  std::unique_ptr<Program> program;
  try {
    program = std::make_unique<Program>(platform);
  } catch (const std::bad_alloc&) {
    // Not even the program's own records fit.
    return report_startup_failure(platform, startup_out_of_memory);
  }
  // Stands outside the try, so a bad_alloc during the game is not reported as a startup failure.
  return program->end_sequence.run([&program] { run_game(*program); });
}

}  // namespace ninthwise
