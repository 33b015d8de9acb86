// The fatal report, the break, the closing prompt and the end sequence.
#include "ending/end_sequence.hpp"

#include <array>
#include <new>
#include <string>

namespace ninthwise {

namespace {

// The program's one module, as the report names it: a field of 8.
constexpr std::string_view module_name = "NIVO    ";

// A failing closing step closes its own channel first, so each retry has one
// channel fewer; the bound only guards against a step that fails for ever.
constexpr int most_end_sequence_runs = 300;

constexpr std::chrono::milliseconds closing_prompt_pause{100};

std::uint16_t code_of(ErrorClass error_class, std::uint8_t number) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(error_class) << 8 | number);
}

// Four upper-case hexadecimal digits.
std::array<char, 4> hex_word(std::uint16_t value) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  return {digits[value >> 12 & 15], digits[value >> 8 & 15], digits[value >> 4 & 15],
          digits[value & 15]};
}

// The report's text between its two line ends.
std::string report_line(const RunTimeError& error) {
  const auto segment = hex_word(error.segment);
  const auto offset = hex_word(error.offset);
  std::string line(message_text(ErrorClass::numbered_error, error.number));
  line += message_text(ErrorClass::report_piece, piece_in);
  line += message_text(ErrorClass::report_piece, piece_module);
  line += module_name;
  line += message_text(ErrorClass::report_piece, piece_at_address);
  line.append(segment.data(), segment.size());
  line += ':';
  line.append(offset.data(), offset.size());
  return line;
}

}  // namespace

EndSequence::EndSequence(Platform& platform, Screen& screen, bool input_is_console,
                         bool output_is_console)
    : platform_(platform),
      screen_(screen),
      input_is_console_(input_is_console),
      output_is_console_(output_is_console) {}

void EndSequence::add_clean_up_step(std::function<void()> step) {
  clean_up_steps_.push_back(std::move(step));
}

void EndSequence::add_closing_step(std::function<void()> step) {
  closing_steps_.push_back(std::move(step));
}

ProgramExit EndSequence::run(const std::function<void()>& body) {
  const bool break_checking = platform_.set_break_checking(false);
  attempt([&] {
    try {
      body();
    } catch (const NormalEnd&) {
    } catch (const BreakKey&) {
      answer_break();
    }
  });
  terminate_program();
  platform_.set_break_checking(break_checking);
  platform_.restore();
  return ProgramExit{0, signal_, unwritten_report_};
}

// A failure is answered wherever it happens, in the game or in the end
// itself: a run-time error by its report, a signal by keeping it to end by.
// Answering never fails in turn, so nothing escapes the end sequence.
bool EndSequence::attempt(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const RunTimeError& error) {
    answer_error(error);
  } catch (const HostSignal& host_signal) {
    keep_signal(host_signal.number);
  } catch (const std::bad_alloc&) {
    answer_error(RunTimeError{out_of_memory, 0, 0});
  }
  return false;
}

void EndSequence::answer_error(const RunTimeError& error) {
  error_code_ = code_of(ErrorClass::numbered_error, error.number);
  for (const auto& step : clean_up_steps_) step();
  report_fatal_error(error);
}

void EndSequence::answer_break() {
  platform_.flush_keys();
  error_code_ = code_of(ErrorClass::report_piece, piece_break);
  console_write(message_text(ErrorClass::report_piece, piece_break));
  screen_.present();
}

// A report that standard output does not take is kept for standard error.
// The failure of its write is answered in turn: a run-time error is reported
// (by then only to standard error), and a closed pipe or a signal ends the
// program as it would anywhere else.
void EndSequence::report_fatal_error(const RunTimeError& error) {
  const std::string line = report_line(error);
  if (!platform_.output_failed()) {
    try {
      console_line_end();
      console_write(line);
      console_line_end();
      screen_.present();
      // Seen at once, before the closing steps, which may take long.
      platform_.flush_output();
    } catch (const RunTimeError& failure) {
      keep_unwritten(line);
      answer_error(failure);
      return;
    } catch (const HostSignal& host_signal) {
      keep_signal(host_signal.number);
    }
  }
  if (platform_.output_failed()) keep_unwritten(line);
}

void EndSequence::keep_unwritten(std::string_view line) {
  unwritten_report_ += line;
  unwritten_report_ += '\n';
}

// The first signal is the one the program ends by.
void EndSequence::keep_signal(int number) {
  if (signal_ == 0) signal_ = number;
}

void EndSequence::terminate_program() {
  for (int run = 0; run < most_end_sequence_runs; ++run) {
    if (attempt([this] { close_and_pause(); })) return;
  }
}

// The closing prompt only where a person sees the report: not after a
// signal, and not when the report did not reach the screen, where the prompt
// would wait for a key nobody was asked for. A start-up failure, which has
// no prompt, is reported before the end sequence exists.
void EndSequence::close_and_pause() {
  for (const auto& step : closing_steps_) step();
  const bool reported = error_code_ != 0;
  if (reported && signal_ == 0 && !platform_.output_failed() && input_is_console_ &&
      output_is_console_) {
    exit_pause();
  }
  screen_.present();
  platform_.flush_output();
}

void EndSequence::exit_pause() {
  console_line_end();
  console_write(message_text(ErrorClass::report_piece, piece_hit_any_key));
  screen_.present();
  platform_.pause(closing_prompt_pause);
  platform_.flush_keys_and_wait();
  console_line_end();
  screen_.present();
}

// The report goes to standard output without a break test. At the console it
// shows at the screen's cursor; redirected, it goes into the output as bytes.
void EndSequence::console_write(std::string_view bytes) {
  if (output_is_console_) {
    screen_.put_text(bytes);
  } else {
    platform_.direct_console_text(bytes);
  }
}

void EndSequence::console_line_end() {
  if (output_is_console_) {
    screen_.new_line();
  } else {
    platform_.direct_console_output('\r');
    platform_.direct_console_output('\n');
  }
}

}  // namespace ninthwise
