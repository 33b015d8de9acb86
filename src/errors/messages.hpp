// The message catalogue: every text the error path and the end sequence show.
#pragma once

#include <cstdint>
#include <string_view>

namespace ninthwise {

enum class ErrorClass : std::uint8_t {
  numbered_error,   // the run-time errors 1 to 255
  report_piece,     // the pieces of the report, the closing prompt, "*Break*"
  startup_failure,  // failures before the program's state exists
};

// The report pieces by number within their class.
enum ReportPiece : std::uint8_t {
  piece_in = 1,
  piece_module = 2,
  piece_at_address = 3,
  piece_hit_any_key = 4,
  piece_redo_from_start = 5,
  piece_break = 13,
};

// The start-up failures by number within their class.
enum StartupFailure : std::uint8_t {
  startup_out_of_memory = 2,
};

// The catalogue text for a class and number; a numbered error without a text
// of its own gives "Unprintable error".
std::string_view message_text(ErrorClass error_class, std::uint8_t number);

}  // namespace ninthwise
