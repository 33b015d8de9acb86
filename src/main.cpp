// The program's entry: the command line, the game on the process's terminal,
// then the end the game asked for, by exit status or by the signal that
// stopped it, and a word on standard error when there was no record to play.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/command_line.hpp"
#include "game/program.hpp"
#include "game/record.hpp"
#include "posix/locale_charset.hpp"
#include "posix/posix_terminal.hpp"
#include "posix/signals.hpp"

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

// False when the descriptor takes no more.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The program's own file, links resolved. Linux names it in /proc; elsewhere
// the name the program was started by serves when it holds a slash (a bare
// name found through PATH does not say in which folder).
std::optional<std::filesystem::path> own_file(const char* started_as) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return path;
  if (started_as == nullptr || std::strchr(started_as, '/') == nullptr) return std::nullopt;
  path = std::filesystem::canonical(started_as, error);
  if (error) return std::nullopt;
  return path;
}

// The fresh record installed with the program, when it is there.
std::optional<std::string> find_fresh_record(const char* started_as) {
  const std::optional<std::filesystem::path> program = own_file(started_as);
  if (!program) return std::nullopt;
  std::string found =
      ninthwise::template_beside(program->string(), NINTHWISE_TEMPLATE_FROM_PROGRAM);
  std::error_code error;
  if (!std::filesystem::is_regular_file(found, error)) return std::nullopt;
  return found;
}

// Nothing at all by the record's name: a link that leads nowhere is the
// player's own, and the hint's cp would write through it.
bool record_is_missing() {
  std::error_code error;
  return std::filesystem::symlink_status(ninthwise::record_file_name, error).type() ==
         std::filesystem::file_type::not_found;
}

}  // namespace

int main(int argc, char** argv) {
  ninthwise::give_up_set_id_rights();
  make_standard_streams_valid();
  const std::optional<std::string> fresh_record = find_fresh_record(argc > 0 ? argv[0] : nullptr);
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ninthwise::LocaleCharset charset;
  const ninthwise::CommandLineAnswer answer = ninthwise::answer_command_line(
      arguments, fresh_record,
      [&charset](std::string_view text) { return charset.printable_length(text); });
  if (!answer.play) {
    // A usage that did not reach its reader is no success, and says so.
    if (!write_all(1, answer.output)) {
      write_all(2, ninthwise::unwritten_answer_line(std::strerror(errno)));
      return 1;
    }
    write_all(2, answer.error);
    return answer.status;
  }
  const bool record_was_missing = record_is_missing();
  ninthwise::PosixTerminal terminal;
  const ninthwise::ProgramExit exit = ninthwise::run_program(terminal);
  terminal.restore();
  // Standard error is the last place left for a report that standard output
  // did not take; if it fails too, there is nowhere else to say it.
  write_all(2, exit.unwritten_report);
  if (record_was_missing && record_is_missing()) {
    write_all(2, ninthwise::no_record_line(fresh_record));
  }
  if (exit.signal == 0) return exit.status;
  // A signal the caller chose to ignore (a closed pipe, a hang-up under
  // nohup) must not kill the process; the failure shows in the status.
  if (!terminal.caller_ignores(exit.signal)) ninthwise::die_by_signal(exit.signal);
  return 1;
}
