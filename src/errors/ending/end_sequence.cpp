// The fatal report, the break, the closing prompt and the end sequence.
#include "errors/ending/end_sequence.hpp"

#include <array>
#include <new>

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
  try {
    body();
  } catch (const RunTimeError& error) {
    answer_error(error);
  } catch (const NormalEnd&) {
  } catch (const BreakKey&) {
    answer_break();
  } catch (const HostSignal& host_signal) {
    signal_ = host_signal.number;
  } catch (const std::bad_alloc&) {
    answer_error(RunTimeError{out_of_memory, 0, 0});
  }
  terminate_program();
  platform_.set_break_checking(break_checking);
  screen_.present();
  platform_.restore();
  return ProgramExit{0, signal_};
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

void EndSequence::report_fatal_error(const RunTimeError& error) {
  console_line_end();
  console_write(message_text(ErrorClass::numbered_error, error.number));
  console_write(message_text(ErrorClass::report_piece, piece_in));
  console_write(message_text(ErrorClass::report_piece, piece_module));
  console_write(module_name);
  console_write(message_text(ErrorClass::report_piece, piece_at_address));
  const auto segment = hex_word(error.segment);
  const auto offset = hex_word(error.offset);
  console_write({segment.data(), segment.size()});
  console_write(":");
  console_write({offset.data(), offset.size()});
  console_line_end();
  screen_.present();
}

void EndSequence::terminate_program() {
  for (int run = 0; run < most_end_sequence_runs; ++run) {
    try {
      for (const auto& step : closing_steps_) step();
      break;
    } catch (const RunTimeError& error) {
      answer_error(error);
    } catch (const HostSignal& host_signal) {
      signal_ = host_signal.number;
    }
  }
  const bool reported =
      error_code_ != 0 && (error_code_ >> 8) != static_cast<unsigned>(ErrorClass::startup_failure);
  if (reported && signal_ == 0 && input_is_console_ && output_is_console_) {
    try {
      exit_pause();
    } catch (const HostSignal& host_signal) {
      signal_ = host_signal.number;
    }
  }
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
