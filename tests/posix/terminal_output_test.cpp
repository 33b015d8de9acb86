// The terminal's output without a terminal: what a flush hands over and
// when, and how a failed write is answered (each errno as the report or the
// signal it ends the program by), on pipes, files and a vanished
// pseudo-terminal.
#include "posix/terminal_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "errors/run_time_error.hpp"
#include "support/pseudo_terminal.hpp"

namespace ninthwise {
namespace {

using testing::Pty;
using testing::RecordFolder;
using testing::signal_is_default;

// A pipe whose read end never blocks.
class Pipe {
 public:
  Pipe() { ok_ = pipe(ends_) == 0 && fcntl(ends_[0], F_SETFL, O_NONBLOCK) == 0; }
  ~Pipe() {
    close_read();
    if (ends_[1] >= 0) close(ends_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool ok() const { return ok_; }
  int write_end() const { return ends_[1]; }
  void close_read() {
    if (ends_[0] >= 0) close(ends_[0]);
    ends_[0] = -1;
  }
  // What has arrived so far.
  std::string arrived() {
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(ends_[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
    return bytes;
  }

 private:
  int ends_[2] = {-1, -1};
  bool ok_ = false;
};

void gather(TerminalOutput& output, std::string_view bytes) {
  for (const char c : bytes) output.to_output(c);
}

// The display and standard output two pipes.
class Gathered : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display.ok() && standard_output.ok()); }

  SignalWatch signals;
  Pipe display;
  Pipe standard_output;
  TerminalOutput output{display.write_end(), false, standard_output.write_end(), signals};
};

// An update of many prints is one write: nothing at the presents, all of it
// before the wait, in order.
TEST_F(Gathered, HandedOverWhole) {
  output.to_display("\x1b[5;1HYeah!");
  gather(output, "out");
  output.flush(TerminalOutput::Handover::what_is_due, TerminalOutput::OnFailure::end_program);
  output.to_display("\r\n 12 + 7 =?");
  output.flush(TerminalOutput::Handover::what_is_due, TerminalOutput::OnFailure::end_program);
  EXPECT_EQ(display.arrived(), "");
  EXPECT_EQ(standard_output.arrived(), "");
  output.flush(TerminalOutput::Handover::all_gathered, TerminalOutput::OnFailure::end_program);
  EXPECT_EQ(display.arrived(), "\x1b[5;1HYeah!\r\n 12 + 7 =?");
  EXPECT_EQ(standard_output.arrived(), "out");
}

// Direct console output makes everything gathered due at the next present,
// on both streams; after that presents gather again.
TEST_F(Gathered, DueAfterDirectConsoleOutput) {
  output.to_display("cells");
  gather(output, "\a");
  output.make_due();
  output.flush(TerminalOutput::Handover::what_is_due, TerminalOutput::OnFailure::end_program);
  EXPECT_EQ(display.arrived(), "cells");
  EXPECT_EQ(standard_output.arrived(), "\a");
  output.to_display("more");
  output.flush(TerminalOutput::Handover::what_is_due, TerminalOutput::OnFailure::end_program);
  EXPECT_EQ(display.arrived(), "");
}

// A full block goes out at a present, each stream on its own; one byte
// short of it waits.
TEST_F(Gathered, AFullBlockGoesOutAtAPresent) {
  output.to_display(std::string(8191, 'd'));
  gather(output, std::string(8191, 'o'));
  output.flush(TerminalOutput::Handover::what_is_due, TerminalOutput::OnFailure::end_program);
  EXPECT_EQ(display.arrived(), "");
  EXPECT_EQ(standard_output.arrived(), "");
  output.to_display("d");
  output.flush(TerminalOutput::Handover::what_is_due, TerminalOutput::OnFailure::end_program);
  EXPECT_EQ(display.arrived().size(), 8192u);
  EXPECT_EQ(standard_output.arrived(), "");
  gather(output, "o");
  output.flush(TerminalOutput::Handover::what_is_due, TerminalOutput::OnFailure::end_program);
  EXPECT_EQ(standard_output.arrived().size(), 8192u);
}

// Standard output's failures, each answered as the program ends by it: a
// reader gone is SIGPIPE, no room is "Disk full", anything else "Device I/O
// error". The failure is answered once; later output to that stream is
// dropped, so the end sequence can run to its end.
struct StdoutCase {
  const char* name;
  int (*open)(const std::string& folder);
  bool signal;  // answered by a signal, else by a run-time error
  int answer;   // the signal or the error number
};

void PrintTo(const StdoutCase& c, std::ostream* out) { *out << c.name; }

class StdoutFailure : public ::testing::TestWithParam<StdoutCase> {};

TEST_P(StdoutFailure, AnsweredAsItsErrnoSaysThenDropped) {
  const StdoutCase& c = GetParam();
  if (!signal_is_default(SIGPIPE) || !signal_is_default(SIGXFSZ)) {
    GTEST_SKIP() << "SIGPIPE or SIGXFSZ is not at its default here";
  }
  RecordFolder folder;
  ASSERT_TRUE(folder.ok());
  // In a child: the file-size limit and the dispositions stay there.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const int fd = c.open(folder.path());
    if (fd < 0) _exit(3);
    int answer = 0;
    bool by_signal = false;
    {
      SignalWatch signals;
      TerminalOutput output(-1, false, fd, signals);
      gather(output, "lost");
      try {
        output.flush(TerminalOutput::Handover::all_gathered,
                     TerminalOutput::OnFailure::end_program);
      } catch (const HostSignal& host_signal) {
        by_signal = true;
        answer = host_signal.number;
      } catch (const RunTimeError& error) {
        answer = error.number;
      }
      // Dropped from now on, without another answer.
      gather(output, "more");
      try {
        output.flush(TerminalOutput::Handover::all_gathered,
                     TerminalOutput::OnFailure::end_program);
      } catch (...) {
        _exit(4);
      }
      if (!output.output_gone()) _exit(5);
    }
    _exit(by_signal == c.signal && answer == c.answer ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: not opened, 4: answered twice, 5: not gone, 6: "
                                       "answered otherwise";
}

INSTANTIATE_TEST_SUITE_P(
    Errnos, StdoutFailure,
    ::testing::Values(StdoutCase{"reader_gone",
                                 [](const std::string&) {
                                   int ends[2];
                                   if (pipe(ends) != 0) return -1;
                                   close(ends[0]);
                                   return ends[1];
                                 },
                                 true, SIGPIPE},
                      StdoutCase{"past_the_file_size_limit",
                                 [](const std::string& folder) {
                                   const int fd =
                                       open((folder + "/out").c_str(),
                                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                                   const rlimit none{0, 0};
                                   return fd >= 0 && setrlimit(RLIMIT_FSIZE, &none) == 0 ? fd : -1;
                                 },
                                 false, disk_full},
                      StdoutCase{"not_open_for_writing",
                                 [](const std::string& folder) {
                                   const std::string path = folder + "/data.nxr";
                                   return open(path.c_str(), O_RDONLY | O_CLOEXEC);
                                 },
                                 false, device_io_error}),
    [](const auto& info) { return std::string(info.param.name); });

// A display that has gone away (the terminal hung up) ends the program as
// a hang-up, once; standard output is still written first, and later
// output to the display is dropped. Without throwing, as at the very end,
// nothing is answered.
TEST(DisplayFailure, AHangUpOnceAfterStandardOutputIsWritten) {
  Pty pty;
  REQUIRE_PTY(pty);
  Pipe standard_output;
  ASSERT_TRUE(standard_output.ok());
  SignalWatch signals;
  TerminalOutput output(pty.slave(), false, standard_output.write_end(), signals);
  pty.close_master();
  output.to_display("cells");
  gather(output, "out");
  try {
    output.flush(TerminalOutput::Handover::all_gathered, TerminalOutput::OnFailure::end_program);
    ADD_FAILURE() << "a write to a vanished terminal reported as written";
  } catch (const HostSignal& host_signal) {
    EXPECT_EQ(host_signal.number, SIGHUP);
  }
  EXPECT_EQ(standard_output.arrived(), "out");
  EXPECT_TRUE(output.display_gone());
  EXPECT_FALSE(output.displayed());
  output.to_display("more");
  EXPECT_NO_THROW(
      output.flush(TerminalOutput::Handover::all_gathered, TerminalOutput::OnFailure::end_program));
}

TEST(DisplayFailure, NotAnsweredWhereNothingMayThrow) {
  Pty pty;
  REQUIRE_PTY(pty);
  SignalWatch signals;
  TerminalOutput output(pty.slave(), false, -1, signals);
  pty.close_master();
  output.to_display("cells");
  EXPECT_NO_THROW(
      output.flush(TerminalOutput::Handover::all_gathered, TerminalOutput::OnFailure::go_on));
  EXPECT_TRUE(output.display_gone());
}

}  // namespace
}  // namespace ninthwise
