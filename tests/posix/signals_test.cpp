// The signals from outside: which the watch takes over, that it leaves what
// the caller chose, and that every signal whose default would end the
// process gives the terminal back before the process dies by it.
#include "posix/signals.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "errors/run_time_error.hpp"
#include "posix/posix_terminal.hpp"
#include "support/pseudo_terminal.hpp"

namespace ninthwise {
namespace {

using testing::Pty;
using testing::signal_is_default;

bool ignored(int number) {
  struct sigaction now {};
  return sigaction(number, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
         now.sa_handler == SIG_IGN;
}

// The signals whose default action neither ends the process nor can be
// changed: ignored by default, stops and continues, and KILL and STOP.
bool ends_the_process_by_default(int number) {
  for (const int other :
       {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU}) {
    if (number == other) return false;
  }
  return true;
}

// Every signal number the host has, real-time ones included.
std::vector<int> host_signals() {
  std::vector<int> numbers;
  for (int number = 1; number <= SIGRTMAX; ++number) {
    struct sigaction now {};
    if (sigaction(number, nullptr, &now) == 0) numbers.push_back(number);
  }
  return numbers;
}

TEST(SignalWatch, TakesOverEverySignalThatWouldEndTheProcess) {
  std::vector<int> watched;
  for (const int number : host_signals()) {
    if (ends_the_process_by_default(number) && signal_is_default(number)) watched.push_back(number);
  }
  ASSERT_FALSE(watched.empty());
  {
    SignalWatch watch;
    for (const int number : watched) {
      EXPECT_FALSE(signal_is_default(number)) << "signal " << number << " (" << strsignal(number)
                                              << ") would end the game with the terminal raw";
    }
    // A write past the file-size limit fails as EFBIG instead.
    if (std::find(watched.begin(), watched.end(), SIGXFSZ) != watched.end()) {
      EXPECT_TRUE(ignored(SIGXFSZ));
    }
  }
  for (const int number : watched) EXPECT_TRUE(signal_is_default(number)) << "signal " << number;
}

TEST(SignalWatch, LeavesIgnoredSignalsIgnored) {
  for (const int number : {SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN, SIGXFSZ}) {
    if (!signal_is_default(number)) continue;
    SCOPED_TRACE(strsignal(number));
    signal(number, SIG_IGN);
    {
      SignalWatch watch;
      EXPECT_TRUE(ignored(number));
      EXPECT_TRUE(watch.ignored_by_caller(number));
      raise(number);
      EXPECT_EQ(watch.ending_signal(), 0);
    }
    EXPECT_TRUE(ignored(number));
    signal(number, SIG_DFL);
  }
}

std::string modes_of(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  return std::string(reinterpret_cast<const char*>(&modes), sizeof modes);
}

// In the dying child: the game's key wait, then its end as main() makes it.
void wait_for_a_key_until(int number, int terminal_fd) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  PosixTerminal terminal(TerminalStreams{terminal_fd, terminal_fd, "/dev/null"});
  terminal.set_cursor_shape(CursorShape::hidden);
  terminal.present();
  alarm(20);  // should the signal not end the wait
  raise(number);
  try {
    terminal.take_key();
  } catch (const HostSignal& host_signal) {
    terminal.restore();
    die_by_signal(host_signal.number);
  }
  _exit(0);
}

// Whether a process that raises the signal at its default action dies by it
// here. An emulator may keep a signal number for itself and never deliver it
// (qemu-user does so with the highest real-time signal).
bool delivered_here(int number) {
  const pid_t child = fork();
  if (child == 0) {
    raise(number);
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return true;
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class EndingByAnySignal : public ::testing::TestWithParam<int> {};

// The game waits for a key with the cursor hidden; the signal arrives. The
// ending ones end the wait, and the program gives the terminal back and
// dies by the signal; the crash ones give it back in the handler.
TEST_P(EndingByAnySignal, GivesTheTerminalBackThenDiesByTheSignal) {
  const int number = GetParam();
  if (!signal_is_default(number)) GTEST_SKIP() << "another handler owns this signal here";
  if (!delivered_here(number)) GTEST_SKIP() << "this host (an emulator) never delivers the signal";
  GTEST_FLAG_SET(death_test_style, "fast");
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  const std::string found = modes_of(pty.slave());
  EXPECT_EXIT(wait_for_a_key_until(number, pty.slave()), ::testing::KilledBySignal(number), "");
  EXPECT_EQ(found, modes_of(pty.slave())) << "the terminal's modes were not given back";
  const std::string sent = pty.sent();
  // Hidden or not when the signal came, the cursor is left shown.
  const auto hidden = sent.rfind("\x1b[?25l");
  EXPECT_NE(sent.find("\x1b[?25h", hidden == std::string::npos ? 0 : hidden), std::string::npos)
      << "the cursor was not shown again";
}

std::vector<int> signals_beyond_the_usual() {
  std::vector<int> numbers{SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,    SIGPROF, SIGXCPU,
                           SIGTRAP, SIGSYS,  SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
#ifdef SIGPWR
  numbers.push_back(SIGPWR);
#endif
#ifdef SIGIO
  numbers.push_back(SIGIO);
#endif
#ifdef SIGSTKFLT
  numbers.push_back(SIGSTKFLT);
#endif
  return numbers;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingByAnySignal,
                         ::testing::ValuesIn(signals_beyond_the_usual()),
                         [](const auto& info) { return "signal_" + std::to_string(info.param); });

}  // namespace
}  // namespace ninthwise
