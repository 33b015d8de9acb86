// The top of the program: every way out (a run-time error, the normal end,
// the break key, a signal) arrives here, gets its report, and the end
// sequence closes the files and gives the console back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.hpp"
#include "console/platform.hpp"
#include "console/screen.hpp"
#include "errors/messages.hpp"
#include "errors/run_time_error.hpp"

namespace ninthwise {

// How the process is to end: an exit status, or the signal to die by; and
// the report lines that could not be written to standard output, each ending
// in a line feed, for standard error once the terminal is given back.
struct ProgramExit {
  int status = 0;
  int signal = 0;
  std::string unwritten_report;
};

class EndSequence {
 public:
  // The console flags: whether standard input and output are the console.
  EndSequence(Platform& platform, Screen& screen, bool input_is_console, bool output_is_console);

  // Clean-up steps run before a fatal report and must not fail; closing
  // steps in the end sequence. Each list runs in the order of registration.
  void add_clean_up_step(std::function<void()> step);
  void add_closing_step(std::function<void()> step);

  // 0 while no error has occurred; otherwise class << 8 | number.
  std::uint16_t error_code() const { return error_code_; }

  // Runs the program's body and answers the way it ended.
  ProgramExit run(const std::function<void()>& body);

 private:
  bool attempt(const std::function<void()>& step);
  void answer_error(const RunTimeError& error);
  void answer_break();
  void report_fatal_error(const RunTimeError& error);
  void keep_unwritten(std::string_view line);
  void keep_signal(int number);
  void terminate_program();
  void close_and_pause();
  void exit_pause();
  void console_write(std::string_view bytes);
  void console_line_end();

  Platform& platform_;
  Screen& screen_;
  bool input_is_console_;
  bool output_is_console_;
  std::uint16_t error_code_ = 0;
  int signal_ = 0;
  std::string unwritten_report_;
  std::vector<std::function<void()>> clean_up_steps_;
  std::vector<std::function<void()>> closing_steps_;
};

}  // namespace ninthwise
