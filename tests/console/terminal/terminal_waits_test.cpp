// The POSIX terminal's waits over a pseudo-terminal and pipes: a signal ends
// a write that the display or standard output no longer takes, a signal is
// acted on before keys already waiting, and a polling loop waits without
// waking up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "console/terminal/posix_terminal.hpp"
#include "errors/run_time_error.hpp"

namespace ninthwise {
namespace {

using namespace std::chrono_literals;

bool signal_is_default(int number) {
  struct sigaction now {};
  sigaction(number, nullptr, &now);
  return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
}

// A pseudo-terminal of 80 by 25; the test is the terminal on the master side
// and reads only when it says so.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize size{25, 80, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  void type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  bool slave_readable() const {
    pollfd ready{slave_, POLLIN, 0};
    return poll(&ready, 1, 5000) == 1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

#define REQUIRE_PTY(pty) \
  if (!(pty).ok()) GTEST_SKIP() << "no pseudo-terminal available"

class LateSignal {
 public:
  LateSignal(int number, std::chrono::milliseconds after)
      : thread_([number, after] {
          std::this_thread::sleep_for(after);
          kill(getpid(), number);
        }) {}
  ~LateSignal() { thread_.join(); }
  LateSignal(const LateSignal&) = delete;
  LateSignal& operator=(const LateSignal&) = delete;

 private:
  std::thread thread_;
};

class Watchdog {
 public:
  Watchdog() { alarm(20); }
  ~Watchdog() { alarm(0); }
};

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

}  // namespace
}  // namespace ninthwise
