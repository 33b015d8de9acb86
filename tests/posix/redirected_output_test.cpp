// A redirected standard output gathered as a file stream is: handed over
// before every wait for input, when a block fills, with direct console
// output, and at every end, no byte lost or out of order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "errors/run_time_error.hpp"
#include "game/program.hpp"
#include "posix/posix_terminal.hpp"
#include "support/pseudo_terminal.hpp"

namespace ninthwise {
namespace {

using testing::RecordFolder;
using testing::signal_is_default;
using testing::Watchdog;

// A scratch directory and the file standard output is redirected to.
class Scratch {
 public:
  Scratch()
      : output_(open((directory_.path() + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                     0600)) {}
  ~Scratch() {
    if (output_ >= 0) close(output_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  bool ok() const { return directory_.ok() && output_ >= 0; }
  const std::string& path() const { return directory_.path(); }
  int output() const { return output_; }
  // What standard output holds so far.
  std::string written() const {
    std::ifstream file(path() + "/out", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

 private:
  RecordFolder directory_;
  int output_;
};

class Pipe {
 public:
  Pipe() { ok_ = pipe(ends_) == 0; }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool ok() const { return ok_; }
  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  void close_read() { close_end(0); }
  void close_write() { close_end(1); }

 private:
  void close_end(int i) {
    if (ends_[i] >= 0) close(ends_[i]);
    ends_[i] = -1;
  }
  int ends_[2] = {-1, -1};
  bool ok_ = false;
};

void put(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void print(PosixTerminal& terminal, std::string_view bytes) {
  for (const char c : bytes) terminal.write_output_byte(static_cast<std::uint8_t>(c));
  terminal.present();
}

// Both streams redirected: input from a pipe the test writes, output to a
// file the test reads.
class RedirectedOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.ok() && input.ok());
    terminal.emplace(TerminalStreams{input.read_end(), scratch.output(), "/dev/null"});
  }

  Scratch scratch;
  Pipe input;
  std::optional<PosixTerminal> terminal;
};

// Presents alone write nothing; the wait for input that is not there yet
// hands everything over, and a byte already read ahead is no wait.
TEST_F(RedirectedOutput, HandedOverBeforeAWaitForInput) {
  Watchdog watchdog;
  print(*terminal, "Press");
  print(*terminal, " a key\r\n");
  EXPECT_EQ(scratch.written(), "");
  put(input.write_end(), "xy");
  EXPECT_EQ(terminal->read_input_byte(), std::optional<std::uint8_t>('x'));
  EXPECT_EQ(scratch.written(), "Press a key\r\n");
  print(*terminal, "? ");
  EXPECT_EQ(terminal->read_input_byte(), std::optional<std::uint8_t>('y'));
  EXPECT_EQ(scratch.written(), "Press a key\r\n") << "the y was read ahead: no wait";
  input.close_write();
  EXPECT_EQ(terminal->read_input_byte(), std::nullopt);
  EXPECT_EQ(scratch.written(), "Press a key\r\n? ");
}

// Exactly a block gathered, then a wait for input that has not come yet:
// the block is handed over before the wait, where a reader who answers only
// once it has read it sees it.
TEST_F(RedirectedOutput, AFullBlockThenAWaitIsHandedOverBeforeTheWait) {
  Watchdog watchdog;
  const std::string line = std::string(1022, 'b') + "\r\n";
  std::atomic<bool> seen{false};
  std::thread reader([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(seen = scratch.written().size() == 8 * line.size()) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    put(input.write_end(), "x");
  });
  for (int i = 0; i < 8; ++i) print(*terminal, line);
  EXPECT_EQ(terminal->read_input_byte(), std::optional<std::uint8_t>('x'));
  reader.join();
  EXPECT_TRUE(seen) << "the block came only after the wait";
  EXPECT_EQ(scratch.written().size(), 8192u);
}

// The bell and a report are direct console output: they go out with their
// present, after everything gathered before them.
TEST_F(RedirectedOutput, DirectOutputGoesOutWithItsPresent) {
  print(*terminal, "text");
  terminal->direct_console_text("\r\nreport\r\n");
  EXPECT_EQ(scratch.written(), "") << "written before present()";
  terminal->present();
  EXPECT_EQ(scratch.written(), "text\r\nreport\r\n");
  print(*terminal, "more");
  EXPECT_EQ(scratch.written(), "text\r\nreport\r\n");
}

// A long stretch of output with no wait goes out block by block, not all at
// the end.
TEST_F(RedirectedOutput, LongOutputGoesOutAsBlocksFill) {
  std::string all;
  for (int line = 0; line < 5000; ++line) {
    std::string text = std::to_string(line);
    text += " + 7 =?\r\n";
    print(*terminal, text);
    all += text;
  }
  const std::string so_far = scratch.written();
  EXPECT_GT(so_far.size(), all.size() / 2);
  EXPECT_LT(so_far.size(), all.size());
  EXPECT_TRUE(all.starts_with(so_far));
  terminal->flush_output();
  EXPECT_EQ(scratch.written(), all);
}

struct EndCase {
  const char* name;
  // The way out, with "gathered" printed and not yet handed over.
  std::function<void(PosixTerminal&)> end;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class RedirectedOutputEnds : public ::testing::TestWithParam<EndCase> {};

// Whatever ends the program, what was gathered reaches the output.
TEST_P(RedirectedOutputEnds, NothingGatheredIsLost) {
  if (!signal_is_default(SIGTERM)) GTEST_SKIP() << "SIGTERM is not at its default here";
  Scratch scratch;
  Pipe input;
  ASSERT_TRUE(scratch.ok() && input.ok());
  {
    PosixTerminal terminal(TerminalStreams{input.read_end(), scratch.output(), "/dev/null"});
    Watchdog watchdog;
    print(terminal, "gathered");
    ASSERT_EQ(scratch.written(), "");
    GetParam().end(terminal);
  }
  EXPECT_EQ(scratch.written(), "gathered");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RedirectedOutputEnds,
    ::testing::Values(EndCase{"the_ends_last_flush", [](PosixTerminal& t) { t.flush_output(); }},
                      EndCase{"given_back", [](PosixTerminal& t) { t.restore(); }},
                      EndCase{"destroyed", [](PosixTerminal&) {}},
                      // The signal is acted on before the wait would hand the output
                      // over; the end's flush then writes it, the signal still recorded.
                      EndCase{"ending_signal_at_a_wait",
                              [](PosixTerminal& t) {
                                raise(SIGTERM);
                                EXPECT_THROW(t.read_input_byte(), HostSignal);
                                t.flush_output();
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

class RedirectedOutputReader : public ::testing::TestWithParam<bool> {};

// The whole game in a child, its streams two pipes; the test answers each
// question only once it has read it, as a script driving the game would. A
// question held back would leave both waiting until the deadline. The
// retry's answer is echoed after the last wait, so only the end writes it:
// to a reader still there, or, when the reader has gone, as a failed write
// that ends the program by SIGPIPE, as any other write there would.
TEST_P(RedirectedOutputReader, SeesEachPromptBeforeAnsweringAndTheLastEcho) {
  const bool reader_leaves = GetParam();
  if (!signal_is_default(SIGPIPE)) GTEST_SKIP() << "SIGPIPE is not at its default here";
  Scratch scratch;
  Pipe keys;
  Pipe output;
  ASSERT_TRUE(scratch.ok() && keys.ok() && output.ok());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    keys.close_write();
    output.close_read();
    if (chdir(scratch.path().c_str()) != 0) _exit(3);
    try {
      PosixTerminal terminal(TerminalStreams{keys.read_end(), output.write_end(), "/dev/null"});
      const ProgramExit exit = run_program(terminal);
      _exit(exit.signal != 0 ? 128 + exit.signal : exit.status);
    } catch (...) {
      _exit(4);
    }
  }
  keys.close_read();
  output.close_write();
  std::string transcript;
  // Reads until the text appears after `from`; its end, or nothing.
  const auto read_until = [&](std::string_view text,
                              std::size_t from) -> std::optional<std::size_t> {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
      if (const auto at = transcript.find(text, from); at != std::string::npos) {
        return at + text.size();
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{output.read_end(), POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        return std::nullopt;
      }
      char bytes[4096];
      const ssize_t count = read(output.read_end(), bytes, sizeof bytes);
      if (count <= 0) return std::nullopt;
      transcript.append(bytes, static_cast<std::size_t>(count));
    }
  };
  const auto answer_after = [&](std::string_view prompt, std::string_view answer,
                                std::size_t& from) {
    const auto seen = read_until(prompt, from);
    ASSERT_TRUE(seen) << "never shown: " << prompt << "\n" << transcript;
    from = *seen;
    put(keys.write_end(), answer);
  };
  std::size_t from = 0;
  ASSERT_NO_FATAL_FAILURE(answer_after("Press any key to start...", "x", from));
  ASSERT_NO_FATAL_FAILURE(answer_after("? ", "Bo\r", from));
  ASSERT_NO_FATAL_FAILURE(answer_after("Ready?(Press anykey.)", "x", from));
  // The first pick every turn, until a turn is lost and the retry asked.
  bool asked_to_retry = false;
  for (int turn = 0; turn < 500 && !asked_to_retry; ++turn) {
    const std::size_t before = from;
    const auto seen = read_until("? ", from);
    ASSERT_TRUE(seen) << "no question after turn " << turn << "\n" << transcript.substr(before);
    from = *seen;
    asked_to_retry = transcript.find("Retry?", before) < from;
    if (asked_to_retry && reader_leaves) output.close_read();
    put(keys.write_end(), asked_to_retry ? "n\r" : "1\r");
  }
  ASSERT_TRUE(asked_to_retry);
  if (!reader_leaves) {
    EXPECT_TRUE(read_until("n\r\n", from)) << transcript.substr(from);
    EXPECT_TRUE(transcript.ends_with("? n\r\n")) << transcript.substr(from);
  }
  keys.close_write();
  Watchdog watchdog;
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), reader_leaves ? 128 + SIGPIPE : 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, RedirectedOutputReader, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "leaves_before_the_last_echo" : "stays_to_the_end");
});

}  // namespace
}  // namespace ninthwise
