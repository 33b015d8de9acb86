// The POSIX terminal's waits over a pseudo-terminal and pipes: a signal ends
// a write that the display or standard output no longer takes, a signal is
// acted on before keys already waiting, a polling loop waits without waking
// up, and a pause lasts through the signals that do not end the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "errors/run_time_error.hpp"
#include "posix/posix_terminal.hpp"
#include "support/pseudo_terminal.hpp"

namespace ninthwise {
namespace {

using testing::LateSignal;
using testing::Pty;
using testing::signal_is_default;
using testing::Watchdog;

using namespace std::chrono_literals;

// Presents screen after screen of changed cells until a present is ended by
// the signal; the number of presents it took, or 0 if none was.
int present_until_ended(PosixTerminal& terminal, int signal) {
  for (int round = 1; round <= 20'000; ++round) {
    for (int row = 1; row <= 24; ++row) {
      for (int column = 1; column <= 80; ++column) {
        terminal.write_cell(row, column, static_cast<std::uint8_t>(round % 2 == 0 ? 'a' : 'b'));
      }
    }
    try {
      terminal.present();
    } catch (const HostSignal& host_signal) {
      EXPECT_EQ(host_signal.number, signal);
      return round;
    }
  }
  return 0;
}

// The terminal stopped reading (a stalled remote session): the output backs
// up until a write blocks, and a signal still ends the program from there.
TEST(TerminalStuckOutput, SignalEndsAWriteToADisplayThatStoppedReading) {
  if (!signal_is_default(SIGTERM)) GTEST_SKIP() << "SIGTERM is not at its default here";
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(TerminalStreams{pty.slave(), pty.slave(), "/dev/null"});
  Watchdog watchdog;
  LateSignal term(SIGTERM, 200ms);
  EXPECT_GT(present_until_ended(terminal, SIGTERM), 1);
  // The end sequence's output and the terminal's give-back go out as far as
  // the terminal takes them, without waiting for it.
  terminal.write_cell(1, 1, 'z');
  EXPECT_NO_THROW(terminal.present());
  EXPECT_NO_THROW(terminal.restore());
}

TEST(TerminalStuckOutput, SignalEndsAWriteToAFullPipeNobodyReads) {
  if (!signal_is_default(SIGTERM)) GTEST_SKIP() << "SIGTERM is not at its default here";
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  fcntl(output[1], F_SETPIPE_SZ, 4096);
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  {
    PosixTerminal terminal(TerminalStreams{input, output[1], "/dev/null"});
    Watchdog watchdog;
    LateSignal term(SIGTERM, 100ms);
    for (int i = 0; i < 100'000; ++i) terminal.write_output_byte('o');
    try {
      terminal.present();
      ADD_FAILURE() << "100000 bytes went into a pipe of 4096 that nobody reads";
    } catch (const HostSignal& host_signal) {
      EXPECT_EQ(host_signal.number, SIGTERM);
    }
    terminal.write_output_byte('p');
    EXPECT_NO_THROW(terminal.present());
    EXPECT_NO_THROW(terminal.restore());
  }
  close(input);
  close(output[0]);
  close(output[1]);
}

// Keys typed ahead do not hold a signal back: the next key call ends by it.
TEST(TerminalSignalBeforeKeys, TypedAheadKeysDoNotDelayAnEndingSignal) {
  if (!signal_is_default(SIGTERM)) GTEST_SKIP() << "SIGTERM is not at its default here";
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(TerminalStreams{pty.slave(), pty.slave(), "/dev/null"});
  Watchdog watchdog;
  pty.type("abc");
  ASSERT_TRUE(pty.slave_readable());
  while (!terminal.peek_key()) {
  }
  raise(SIGTERM);
  EXPECT_THROW(terminal.peek_key(), HostSignal);
  EXPECT_THROW(terminal.take_key(), HostSignal);
}

TEST(TerminalSignalBeforeKeys, BufferedRedirectedInputDoesNotDelayAnEndingSignal) {
  if (!signal_is_default(SIGTERM)) GTEST_SKIP() << "SIGTERM is not at its default here";
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  {
    PosixTerminal terminal(TerminalStreams{input[0], output, "/dev/null"});
    Watchdog watchdog;
    ASSERT_EQ(write(input[1], "3\r3\rn\r", 6), 6);
    EXPECT_EQ(terminal.read_input_byte(), std::optional<std::uint8_t>('3'));
    raise(SIGTERM);
    EXPECT_THROW(terminal.read_input_byte(), HostSignal);
  }
  close(input[0]);
  close(input[1]);
  close(output);
}

// A loop that asks for a key again and again blocks in the wait: a key
// typed later still ends it at once, and so does a signal.
TEST(TerminalIdleWait, PollingLoopEndsByAKeyOrASignal) {
  if (!signal_is_default(SIGTERM)) GTEST_SKIP() << "SIGTERM is not at its default here";
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(TerminalStreams{pty.slave(), pty.slave(), "/dev/null"});
  Watchdog watchdog;
  std::thread typist([&pty] {
    std::this_thread::sleep_for(100ms);
    pty.type("k");
  });
  int asks = 0;
  std::optional<BiosKey> key;
  while (!(key = terminal.peek_key())) ++asks;
  typist.join();
  EXPECT_EQ(key->character, 'k');
  // Blocking, the loop asked about twice, not once every few milliseconds.
  EXPECT_LE(asks, 3);
  terminal.take_key();
  LateSignal term(SIGTERM, 100ms);
  EXPECT_THROW(
      {
        while (!terminal.peek_key()) {
        }
      },
      HostSignal);
}

struct PauseCase {
  const char* name;
  std::vector<int> signals;  // sent in turn while the pause runs
};

void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }

class TerminalPause : public ::testing::TestWithParam<PauseCase> {};

// A signal that does not end the program is acted on (a repaint, the
// terminal given back and taken again) and the pause goes on to its end.
// The pause runs in a child in a process group of its own, so that a stop
// stops it alone and the test can continue it.
TEST_P(TerminalPause, LastsItsWholeTimeThroughSignalsThatDoNotEnd) {
  for (const int number : GetParam().signals) {
    if (!signal_is_default(number)) GTEST_SKIP() << "a signal is not at its default here";
  }
  Pty pty;
  REQUIRE_PTY(pty);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  constexpr auto pause_time = 400ms;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    close(report[0]);
    try {
      PosixTerminal terminal(TerminalStreams{pty.slave(), pty.slave(), "/dev/null"});
      const auto start = std::chrono::steady_clock::now();
      if (write(report[1], "p", 1) != 1) _exit(3);
      terminal.pause(pause_time);
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
      const std::string text = std::to_string(took);
      if (write(report[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        _exit(3);
      }
      _exit(0);
    } catch (...) {
      _exit(4);
    }
  }
  close(report[1]);
  Watchdog watchdog;
  char started = 0;
  ASSERT_EQ(read(report[0], &started, 1), 1);
  for (const int number : GetParam().signals) {
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(kill(child, number), 0);
    if (number == SIGTSTP) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
      ASSERT_TRUE(WIFSTOPPED(status)) << "the pause did not stop";
    }
  }
  const std::string took = testing::read_to_end(report[0]);
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ASSERT_FALSE(took.empty());
  EXPECT_GE(std::stol(took), pause_time.count());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalPause,
                         ::testing::Values(PauseCase{"resize", {SIGWINCH}},
                                           PauseCase{"continue", {SIGCONT}},
                                           PauseCase{"stop_and_continue", {SIGTSTP, SIGCONT}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ninthwise
