// The one wait: what ends it (a ready descriptor, a deadline, a signal), and
// a write into a stream nobody reads ended by a signal.
#include "posix/wait.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "support/pseudo_terminal.hpp"

namespace ninthwise {
namespace {

using testing::LateSignal;
using testing::signal_is_default;
using testing::Watchdog;

using namespace std::chrono_literals;

// A pipe whose ends close with the test.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int ends[2];
    if (pipe(ends) == 0) {
      read_end = ends[0];
      write_end = ends[1];
    }
  }
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // Fills the pipe to the brim, then leaves its write end blocking, as a
  // standard output whose reader stopped reading is.
  void fill() {
    fcntl(write_end, F_SETPIPE_SZ, 4096);
    const int flags = fcntl(write_end, F_GETFL);
    fcntl(write_end, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(write_end, block.data(), block.size()) > 0) {
    }
    while (write(write_end, block.data(), 1) > 0) {
    }
    fcntl(write_end, F_SETFL, flags);
  }
};

TEST(Wait, ReadyDescriptorEndsItAtOnceInEitherDirection) {
  SignalWatch signals;
  Pipe pipe;
  ASSERT_GE(pipe.read_end, 0);
  const auto later = WaitClock::now() + 5s;
  EXPECT_EQ(wait_for(pipe.write_end, WaitFor::writable, later, signals), WaitEnd::ready);
  ASSERT_EQ(write(pipe.write_end, "k", 1), 1);
  EXPECT_EQ(wait_for(pipe.read_end, WaitFor::readable, later, signals), WaitEnd::ready);
  // A closed far end counts as ready: the read that follows tells the end.
  close(pipe.write_end);
  pipe.write_end = -1;
  char byte;
  ASSERT_EQ(read(pipe.read_end, &byte, 1), 1);
  EXPECT_EQ(wait_for(pipe.read_end, WaitFor::readable, later, signals), WaitEnd::ready);
}

TEST(Wait, DeadlineEndsItNotBeforeItsTime) {
  SignalWatch signals;
  Pipe pipe;
  Watchdog watchdog;
  for (const int fd : {pipe.read_end, -1}) {
    const auto start = WaitClock::now();
    EXPECT_EQ(wait_for(fd, WaitFor::readable, start + 30ms, signals), WaitEnd::deadline);
    EXPECT_GE(WaitClock::now() - start, 30ms);
  }
  // A deadline already past only looks.
  EXPECT_EQ(wait_for(pipe.read_end, WaitFor::readable, WaitClock::now() - 1s, signals),
            WaitEnd::deadline);
}

TEST(Wait, SignalDuringTheWaitEndsItAndAnEndingOneKeepsEndingWaits) {
  if (!signal_is_default(SIGWINCH) || !signal_is_default(SIGTERM)) {
    GTEST_SKIP() << "the signals are not at their default here";
  }
  SignalWatch signals;
  Pipe pipe;
  Watchdog watchdog;
  {
    // A resize wakes the wait once; it is the caller's to act on.
    LateSignal resize(SIGWINCH, 50ms);
    EXPECT_EQ(wait_for(pipe.read_end, WaitFor::readable, std::nullopt, signals), WaitEnd::signal);
  }
  EXPECT_TRUE(signals.take_resize());
  {
    LateSignal term(SIGTERM, 50ms);
    EXPECT_EQ(wait_for(-1, WaitFor::readable, std::nullopt, signals), WaitEnd::signal);
  }
  EXPECT_EQ(signals.ending_signal(), SIGTERM);
  // Recorded, it ends every later wait at once, but a descriptor ready for
  // output still wins, so that the end's own output goes out.
  EXPECT_EQ(wait_for(pipe.read_end, WaitFor::readable, std::nullopt, signals), WaitEnd::signal);
  EXPECT_EQ(wait_for(pipe.write_end, WaitFor::writable, std::nullopt, signals), WaitEnd::ready);
}

// A signal that came with input (a resize with the last key) is reported
// first, so that it is acted on before the input; the input is there at the
// next wait.
TEST(Wait, SignalWithInputWaitingIsReportedFirst) {
  if (!signal_is_default(SIGWINCH)) GTEST_SKIP() << "SIGWINCH is not at its default here";
  SignalWatch signals;
  Pipe pipe;
  Watchdog watchdog;
  ASSERT_EQ(write(pipe.write_end, "k", 1), 1);
  raise(SIGWINCH);
  EXPECT_EQ(wait_for(pipe.read_end, WaitFor::readable, std::nullopt, signals), WaitEnd::signal);
  EXPECT_TRUE(signals.take_resize());
  EXPECT_EQ(wait_for(pipe.read_end, WaitFor::readable, std::nullopt, signals), WaitEnd::ready);
}

// A blocking pipe is waited for before each write; a non-blocking one (the
// display opened by the program) is written first and waited for on EAGAIN.
struct WriteStartCase {
  const char* name;
  WriteStart start;
  bool nonblocking;
};

class WaitWrite : public ::testing::TestWithParam<WriteStartCase> {
 protected:
  void SetUp() override {
    pipe_.fill();
    if (GetParam().nonblocking) {
      fcntl(pipe_.write_end, F_SETFL, fcntl(pipe_.write_end, F_GETFL) | O_NONBLOCK);
    }
  }
  // Looked at before the watch below puts its handler in place.
  const bool term_is_default_ = signal_is_default(SIGTERM);
  SignalWatch signals_;
  Pipe pipe_;
};

TEST_P(WaitWrite, AllBytesReachASlowReader) {
  Watchdog watchdog;
  const std::string bytes(100'000, 'b');
  std::string got;
  std::thread reader([&] {
    char chunk[1024];
    while (got.size() < 4096 + bytes.size()) {
      std::this_thread::sleep_for(1ms);
      const ssize_t count = read(pipe_.read_end, chunk, sizeof chunk);
      if (count <= 0) break;
      got.append(chunk, static_cast<std::size_t>(count));
    }
  });
  EXPECT_EQ(write_all_through_wait(pipe_.write_end, bytes, signals_, GetParam().start), 0);
  reader.join();
  EXPECT_EQ(got.size(), 4096 + bytes.size());
  EXPECT_EQ(got.substr(4096), bytes);
}

TEST_P(WaitWrite, SignalEndsAWriteNobodyReads) {
  if (!term_is_default_) GTEST_SKIP() << "SIGTERM is not at its default here";
  Watchdog watchdog;
  {
    LateSignal term(SIGTERM, 50ms);
    EXPECT_EQ(write_all_through_wait(pipe_.write_end, std::string(10'000, 'w'), signals_,
                                     GetParam().start),
              EINTR);
  }
  // Once the program is ending, a stream that takes nothing never blocks.
  EXPECT_EQ(write_all_through_wait(pipe_.write_end, "more", signals_, GetParam().start), EINTR);
}

INSTANTIATE_TEST_SUITE_P(
    WriteStarts, WaitWrite,
    ::testing::Values(WriteStartCase{"blocking", WriteStart::wait_first, false},
                      WriteStartCase{"nonblocking", WriteStart::write_first, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaitWriteEnd, ClosedReaderAnswersEpipe) {
  SignalWatch signals;  // SIGPIPE ignored: the failure comes back from write()
  Pipe pipe;
  close(pipe.read_end);
  pipe.read_end = -1;
  EXPECT_EQ(write_all_through_wait(pipe.write_end, "gone", signals, WriteStart::wait_first), EPIPE);
  EXPECT_EQ(write_all_through_wait(pipe.write_end, "gone", signals, WriteStart::write_first),
            EPIPE);
}

}  // namespace
}  // namespace ninthwise
