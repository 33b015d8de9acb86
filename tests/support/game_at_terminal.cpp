// The game at a pseudo-terminal, played from the test.
#include "support/game_at_terminal.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "game/game_flow.hpp"
#include "game/program.hpp"
#include "posix/posix_terminal.hpp"

namespace ninthwise::testing {

namespace {

// Runs the game in a forked child on the slave side of a pseudo-terminal while the test acts as
// the person at the master side. What is read from the master goes through take(), which feeds the
// parent's model and both byte logs, so waiting, settling and stopping work from one stream. At
// its end the child writes its own view of the screen into a pipe, and end() joins that with the
// exit status. Stopping and ending the game rely on started() being true.
constexpr const char* environment_names[] = {"LANG", "LC_ALL", "LC_CTYPE", "TERM"};

// The terminal's size as the game will find it.
TerminalModel model_of(const Pty& pty) {
  winsize size{};
  if (ioctl(pty.slave(), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return TerminalModel(GameAtTheTerminal::game_rows, GameAtTheTerminal::game_columns);
  }
  return TerminalModel(size.ws_row, size.ws_col);
}

}  // namespace

Environment::Environment(const char* lang, const char* term) {
  for (const char* name : environment_names) {
    const char* value = std::getenv(name);
    saved_.push_back(value == nullptr ? std::nullopt : std::optional<std::string>(value));
    // All four are cleared before two are set, since an inherited LC_ALL or LC_CTYPE would
    // override LANG.
    unsetenv(name);
  }
  setenv("LANG", lang, 1);
  setenv("TERM", term, 1);
}

Environment::~Environment() {
  // saved_ holds one entry per name in the same order, and nullopt means the variable was not set.
  for (std::size_t i = 0; i < std::size(environment_names); ++i) {
    if (saved_[i]) {
      setenv(environment_names[i], saved_[i]->c_str(), 1);
    } else {
      unsetenv(environment_names[i]);
    }
  }
}

GameAtTheTerminal::GameAtTheTerminal(Pty& pty, const char* term, StartRecord record)
    : pty_(pty), environment_("C.UTF-8", term), model_(model_of(pty)) {
  if (!directory_.ok() || pipe(report_) != 0) return;
  const std::string& directory = directory_.path();
  if (record == StartRecord::missing) std::remove((directory + "/data.nxr").c_str());
  child_ = fork();
  if (child_ == 0) {
    // A group of its own, whose parent is in another group of the same
    // session: a stop then stops the game alone, and the test sees it.
    setpgid(0, 0);
    // Nor does it outlive the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(report_[0]);
    // _exit keeps the child from unwinding into the test's own code, where it would run
    // destructors such as the one that removes the scratch directory.
    _exit(play(directory));
  }
  // With the parent's copy of the write end left open, end() would never see the end of the pipe.
  close(report_[1]);
}

GameAtTheTerminal::~GameAtTheTerminal() {
  if (child_ > 0 && !ended_) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  close(report_[0]);
}

void GameAtTheTerminal::take(const std::string& bytes) {
  model_.feed(bytes);
  since_typed_ += bytes;
  all_sent_ += bytes;
}

bool GameAtTheTerminal::wait_for(const std::function<bool(const TerminalModel&)>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition(model_)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    take(pty_.read_some());
  }
  return true;
}

void GameAtTheTerminal::type(std::string_view keys) {
  // Output still unread at this point will count as sent after the keys, so settle first where
  // that matters.
  since_typed_.clear();
  pty_.type(keys);
}

void GameAtTheTerminal::settle() {
  while (true) {
    const std::string bytes = pty_.read_some();
    if (bytes.empty()) return;
    take(bytes);
  }
}

bool GameAtTheTerminal::stop_and_continue() {
  since_typed_.clear();
  if (kill(child_, SIGTSTP) != 0) return false;
  int status = 0;
  if (waitpid(child_, &status, WUNTRACED) != child_ || !WIFSTOPPED(status)) return false;
  // Reads everything before SIGCONT, so that given_back_ holds none of what the game sends on
  // resuming.
  settle();
  given_back_ = since_typed_;
  since_typed_.clear();
  return kill(child_, SIGCONT) == 0;
}

GameAtTheTerminal::Report GameAtTheTerminal::end() {
  const std::string bytes = read_to_end(report_[0]);
  Report report;
  int status = 0;
  ended_ = waitpid(child_, &status, 0) == child_;
  report.status = ended_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // A full report is 25 * 80 + 2 = 2002 bytes. With any other length the rows stay empty, but the
  // status is still returned.
  if (bytes.size() != game_rows * game_columns + 2) return report;
  for (int row = 0; row < game_rows; ++row) {
    report.rows.push_back(bytes.substr(static_cast<std::size_t>(row * game_columns), game_columns));
  }
  report.cursor_row = static_cast<unsigned char>(bytes[bytes.size() - 2]);
  report.cursor_column = static_cast<unsigned char>(bytes[bytes.size() - 1]);
  return report;
}

GameAtTheTerminal::Report GameAtTheTerminal::end_by_pressing(std::string_view key) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pollfd report{report_[0], POLLIN, 0};
  // Both a report and the closing of the pipe make poll return nonzero, so the key is repeated
  // only while the child is still running.
  while (poll(&report, 1, 100) == 0 && std::chrono::steady_clock::now() < deadline) {
    type(key);
    take(pty_.read_some());
  }
  return end();
}

// Runs in the child, and its result becomes the exit status: 3 for a failed chdir, 4 for a short
// report, 5 for an exception, otherwise the game's own.
int GameAtTheTerminal::play(const std::string& directory) {
  try {
    if (chdir(directory.c_str()) != 0) return 3;
    PosixTerminal terminal(pty_.streams());
    Program program(terminal);
    const ProgramExit exit = program.end_sequence.run([&program] { run_game(program); });
    terminal.restore();
    std::string bytes;
    for (int row = 1; row <= game_rows; ++row) {
      for (int column = 1; column <= game_columns; ++column) {
        bytes += static_cast<char>(terminal.cell(row, column));
      }
    }
    bytes += static_cast<char>(program.screen.cursor_row());
    // A column past the last, such as 81, is reported as 80.
    bytes += static_cast<char>(std::min(program.screen.cursor_column(), game_columns));
    if (write(report_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return 4;
    }
    return exit.status;
  } catch (...) {
    return 5;
  }
}

}  // namespace ninthwise::testing
