// The fatal report, the break, the closing prompt and the end sequence.
#include "ending/end_sequence.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "support/console_fixture.hpp"

namespace ninthwise {
namespace {

using testing::TestConsole;

// Adds an end sequence to the console fixture. A test passes run() an action that throws or ends,
// then checks the returned ProgramExit, the test console and error_code(). With no setup given,
// both streams count as consoles.
struct Harness : testing::ConsoleFixture {
  explicit Harness(TestConsole::Setup console_setup = {}) : ConsoleFixture(console_setup) {}
  // The base class is built first, so console and screen exist here. The console and the sequence
  // get the same two flags and so agree on what is redirected.
  EndSequence end{console, screen, setup.input_is_console, setup.output_is_console};
};

const RunTimeError not_found{file_not_found, 0x1A2B, 0x00C3};

TEST(FatalReport, OnTheConsoleShowsTheLineAndTheClosingPrompt) {
  Harness run;
  run.console.type("zz");  // typed before the prompt: discarded, do not end it
  const ProgramExit exit = run.end.run([] { throw not_found; });
  EXPECT_EQ(run.console.screen_text(),
            "\n"
            "File not found in module NIVO     at address 1A2B:00C3\n"
            "\n"
            "Hit any key to return to system\n");
  // Four line ends, counted from row 1, leave the cursor at the start of row 5.
  EXPECT_EQ(run.screen.cursor_row(), 5);
  EXPECT_EQ(run.screen.cursor_column(), 1);
  EXPECT_TRUE(run.console.waited_after_flush());
  EXPECT_TRUE(run.console.restored());
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.signal, 0);
  EXPECT_EQ(run.end.error_code(), file_not_found);
}

TEST(FatalReport, GoesToARedirectedOutputWithoutAPrompt) {
  struct Case {
    bool input_is_console;
    bool output_is_console;
  };
  // The fourth pairing, both on the console, is the test above. One redirected stream is enough to
  // drop the prompt.
  for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    Harness run(TestConsole::Setup{.input_is_console = c.input_is_console,
                                   .output_is_console = c.output_is_console});
    run.end.run([] { raise_error(input_past_end); });
    EXPECT_FALSE(run.console.waited_after_flush());
    const std::string report =
        c.output_is_console ? run.console.screen_text() : run.console.output();
    // The search stops before the address, because raise_error takes that from the place of this
    // call.
    EXPECT_NE(report.find("Input past end of file in module NIVO     at address "),
              std::string::npos)
        << report;
    if (!c.output_is_console) {
      EXPECT_EQ(report.substr(0, 2), "\r\n");
      EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
      // The text up to the address has 53 characters: 22 for the message, 11 for " in module ", 9
      // for the padded name and 11 for "at address ". The address has 9 and each CR LF 2, so 66
      // bytes leave no room for a prompt.
      EXPECT_EQ(report.size(), 2 + 53 + 9 + 2);
    }
  }
}

TEST(FatalReport, UnknownNumbersAreUnprintable) {
  Harness run(TestConsole::Setup{.output_is_console = false});
  // The cast makes a number without a message of its own; its zero location still prints in full,
  // as 0000:0000.
  run.end.run([] { throw RunTimeError{static_cast<ErrorNumber>(200), 0, 0}; });
  EXPECT_EQ(run.console.output(),
            "\r\nUnprintable error in module NIVO     at address 0000:0000\r\n");
}

TEST(FatalReport, LocationIsTheSameForTheSameRaise) {
  std::vector<std::string> reports;
  for (int i = 0; i < 2; ++i) {
    Harness run(TestConsole::Setup{.output_is_console = false});
    // Both rounds raise from this one line, so the reports must match to the byte. A fresh harness
    // each round keeps the first report out of the second.
    run.end.run([] { raise_error(disk_full); });
    reports.push_back(run.console.output());
  }
  EXPECT_EQ(reports[0], reports[1]);
}

TEST(EndSequence, CleanUpBeforeTheReportAndClosingAfterIt) {
  Harness run(TestConsole::Setup{.output_is_console = false});
  std::vector<std::string> order;
  // Copies the output as it stands when the step runs: had the report come first, its text would
  // follow the colon.
  run.end.add_clean_up_step([&] { order.push_back("clean-up:" + run.console.output()); });
  run.end.add_closing_step([&] { order.push_back("closing"); });
  run.end.run([] { raise_error(bad_file_mode); });
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], "clean-up:");  // nothing reported yet
  EXPECT_EQ(order[1], "closing");
}

TEST(EndSequence, NormalEndShowsNothingAndWaitsForNothing) {
  Harness run;
  int closed = 0;
  run.end.add_closing_step([&] { ++closed; });
  const ProgramExit exit = run.end.run([] { end_program(); });
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(run.console.screen_text(), "");
  EXPECT_FALSE(run.console.waited_after_flush());
  EXPECT_EQ(run.end.error_code(), 0);
  EXPECT_EQ(exit.status, 0);
  EXPECT_TRUE(run.console.restored());
}

TEST(EndSequence, AFailingClosingStepIsReportedAndTheSequenceRunsAgain) {
  Harness run(TestConsole::Setup{.output_is_console = false});
  int attempts = 0;
  run.end.add_closing_step([&] {
    // Only the first attempt fails. Its error starts the sequence over, so a closing step has to
    // bear being run twice.
    if (++attempts == 1) raise_error(disk_full);
  });
  run.end.run([] { end_program(); });
  EXPECT_EQ(attempts, 2);
  EXPECT_NE(run.console.output().find("Disk full in module NIVO"), std::string::npos);
}

TEST(BreakKey, ShowsBreakAtTheCursorThenThePrompt) {
  Harness run;
  run.console.type("x");
  for (const char c : std::string("? Bo")) run.screen.put_char(static_cast<std::uint8_t>(c));
  const ProgramExit exit = run.end.run([] { stop_on_break(); });
  // The notice follows the text on the same line, with no blank line, module or address, unlike a
  // fatal report.
  EXPECT_EQ(run.console.screen_text(), "? Bo*Break*\nHit any key to return to system\n");
  EXPECT_EQ(run.end.error_code(), 0x010D);
  EXPECT_EQ(exit.status, 0);
  EXPECT_TRUE(run.console.waited_after_flush());
}

TEST(HostSignal, ClosesTheFilesAndEndsByTheSignalWithoutAPrompt) {
  Harness run;
  bool closed = false;
  run.end.add_closing_step([&] { closed = true; });
  // Both streams are consoles here, so the missing prompt is due to the signal and not to a
  // redirection.
  const ProgramExit exit = run.end.run([] { throw HostSignal{15}; });
  EXPECT_TRUE(closed);
  EXPECT_EQ(exit.signal, 15);
  EXPECT_FALSE(run.console.waited_after_flush());
  EXPECT_TRUE(run.console.restored());
}

// Standard output that takes nothing more (a full disk, a closed pipe, a
// failing device): the report of that failure is kept for standard error, the
// closing steps still run, and the program ends in order, never by an error
// escaping the end sequence.
TEST(UnwritableReport, EndsInOrderWithTheReportKeptForStandardError) {
  // The kept report has plain line ends and no blank line before it, unlike redirected output with
  // its CR LF pairs.
  const std::string not_found_line = "File not found in module NIVO     at address 1A2B:00C3\n";
  struct Case {
    const char* name;
    std::function<void()> failure;
    int signal;
    // The text expected in exit.unwritten_report. A run-time error during the write adds its own
    // line after the first, as 0BAD:0061 does; a signal adds none and shows in exit.signal
    // instead.
    std::string unwritten;
  };
  const Case cases[] = {
      {"disk full",
       [] {
         throw RunTimeError{disk_full, 0x0BAD, 0x0061};
       },
       0, not_found_line + "Disk full in module NIVO     at address 0BAD:0061\n"},
      {"device error",
       [] {
         throw RunTimeError{device_io_error, 0x0BAD, 0x0057};
       },
       0, not_found_line + "Device I/O error in module NIVO     at address 0BAD:0057\n"},
      {"closed pipe", [] { throw HostSignal{SIGPIPE}; }, SIGPIPE, not_found_line},
      {"signal during the write", [] { throw HostSignal{SIGTERM}; }, SIGTERM, not_found_line},
  };
  for (const Case& c : cases) {
    for (const bool input_is_console : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (input_is_console ? ", keyboard" : ", input redirected"));
      Harness run(
          TestConsole::Setup{.input_is_console = input_is_console, .output_is_console = false});
      int closed = 0;
      run.end.add_closing_step([&] { ++closed; });
      run.console.fail_output(c.failure);
      ProgramExit exit;
      EXPECT_NO_THROW(exit = run.end.run([] { throw not_found; }));
      EXPECT_EQ(exit.status, 0);
      EXPECT_EQ(exit.signal, c.signal);
      EXPECT_EQ(exit.unwritten_report, c.unwritten);
      EXPECT_EQ(run.console.output(), "");
      // The failed write does not start the sequence over, as a failing closing step would, so the
      // step runs once.
      EXPECT_EQ(closed, 1);
      EXPECT_FALSE(run.console.waited_after_flush());
      EXPECT_TRUE(run.console.restored());
    }
  }
}

// The output fails in the game; the report of that failure does not get
// there either, and is kept.
TEST(UnwritableReport, OutputThatFailedInTheGameLeavesItsReportForStandardError) {
  Harness run(TestConsole::Setup{.output_is_console = false});
  run.console.fail_output([] { throw RunTimeError{disk_full, 0x0BAD, 0x0061}; });
  const ProgramExit exit = run.end.run([&run] {
    run.console.write_output_byte('x');
    run.console.present();
  });
  EXPECT_EQ(exit.status, 0);
  // The game's error and the failure to report it are the same disk_full at the same address, and
  // the line is kept once.
  EXPECT_EQ(exit.unwritten_report, "Disk full in module NIVO     at address 0BAD:0061\n");
}

// A closing step fails while the output takes nothing: the sequence runs
// again, and both reports are kept in order.
TEST(UnwritableReport, AFailingClosingStepStillRunsTheSequenceAgain) {
  Harness run(TestConsole::Setup{.output_is_console = false});
  run.console.fail_output([] { throw HostSignal{SIGPIPE}; });
  int attempts = 0;
  run.end.add_closing_step([&] {
    // Raised on the first pass, when the lost report of not_found has already been kept, which is
    // why this error's line comes second.
    if (++attempts == 1) throw RunTimeError{disk_full, 0x0C10, 0x0001};
  });
  const ProgramExit exit = run.end.run([] { throw not_found; });
  EXPECT_EQ(attempts, 2);
  // The signal from the failed write outlasts the later run-time error, while error_code() moves
  // on to the latest error, disk_full.
  EXPECT_EQ(exit.signal, SIGPIPE);
  EXPECT_EQ(exit.unwritten_report,
            "File not found in module NIVO     at address 1A2B:00C3\n"
            "Disk full in module NIVO     at address 0C10:0001\n");
  EXPECT_EQ(run.end.error_code(), disk_full);
}

// Written reports are not repeated on standard error.
TEST(FatalReport, AWrittenReportIsNotKeptForStandardError) {
  Harness run(TestConsole::Setup{.output_is_console = false});
  EXPECT_EQ(run.end.run([] { throw not_found; }).unwritten_report, "");
}

}  // namespace
}  // namespace ninthwise
