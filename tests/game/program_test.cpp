// The report of a failure before the program's state exists.
#include "game/program.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "support/test_console.hpp"

namespace ninthwise {
namespace {

using testing::TestConsole;

// Runs report_startup_failure with an out-of-memory error on a fresh console double for each case,
// then checks where the text went and what the returned ProgramExit carries.
TEST(StartupReport, TextBetweenLineEndsWithoutLocationOrPrompt) {
  struct Case {
    const char* name;
    bool output_is_console;
    std::function<void()> output_failure;  // none: the output takes the report
    std::string shown;                     // on the console or in the redirected output
    // Text the output did not take, handed back to the caller: no leading line end, and a bare
    // line feed at its end instead of the CR LF of the shown form.
    std::string unwritten;
    // A HostSignal thrown by the output comes back here as its number; a RunTimeError such as
    // disk_full leaves 0.
    int signal;
  };
  const Case cases[] = {
      {"console", true, nullptr, "\r\nOut of memory\r\n", "", 0},
      {"redirected", false, nullptr, "\r\nOut of memory\r\n", "", 0},
      {"output_fails", false,
       [] {
         throw RunTimeError{disk_full, 0, 0};
       },
       "", "Out of memory\n", 0},
      {"output_pipe_closed", false, [] { throw HostSignal{SIGPIPE}; }, "", "Out of memory\n",
       SIGPIPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestConsole console(TestConsole::Setup{.output_is_console = c.output_is_console});
    if (c.output_failure) console.fail_output(c.output_failure);
    const ProgramExit exit = report_startup_failure(console, startup_out_of_memory);
    EXPECT_EQ(c.output_is_console ? console.console_output() : console.output(), c.shown);
    // Empty even in the console case, whose report shows up in console_output instead.
    EXPECT_EQ(console.screen_text(), "");
    EXPECT_EQ(exit.unwritten_report, c.unwritten);
    EXPECT_EQ(exit.signal, c.signal);
    // Stays 0 when the output fails too, so unwritten_report is what tells the disk_full case from
    // a delivered report.
    EXPECT_EQ(exit.status, 0);
    EXPECT_FALSE(console.waited_after_flush());
    EXPECT_TRUE(console.restored());
  }
}

}  // namespace
}  // namespace ninthwise
