// The message catalogue.
#include "errors/messages.hpp"

#include "errors/run_time_error.hpp"

namespace ninthwise {

namespace {

// A numbered error and a start-up failure alike.
constexpr std::string_view out_of_memory_text = "Out of memory";

// Each switch below names every value of its enumeration and has no default,
// so a value added without a text stops the build, warnings as errors or not.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"

std::string_view numbered_text(ErrorNumber number) {
  // The enumeration has a fixed one-byte underlying type, so a number without an enumerator is
  // still a valid value here: 200 matches no case and leaves the switch for the fallback text.
  switch (number) {
    case illegal_function_call:
      return "Illegal function call";
    case overflow:
      return "Overflow";
    case out_of_memory:
      return out_of_memory_text;
    case division_by_zero:
      return "Division by zero";
    case type_mismatch:
      return "Type mismatch";
    case device_fault:
      return "Device fault";
    case bad_file_name_or_number:
      return "Bad file name or number";
    case file_not_found:
      return "File not found";
    case bad_file_mode:
      return "Bad file mode";
    case file_already_open:
      return "File already open";
    case device_io_error:
      return "Device I/O error";
    case disk_full:
      return "Disk full";
    case input_past_end:
      return "Input past end of file";
    case bad_record_number:
      return "Bad record number";
    case bad_file_name:
      return "Bad file name";
    case too_many_files:
      return "Too many files";
    case device_unavailable:
      return "Device unavailable";
    case permission_denied:
      return "Permission denied";
    case disk_not_ready:
      return "Disk not ready";
    case disk_media_error:
      return "Disk-media error";
    case path_file_access_error:
      return "Path/File access error";
    case path_not_found:
      return "Path not found";
    // Listed only because the switch must name each enumerator; 255 then ends like an unlisted
    // number.
    case unprintable_error:
      break;
  }
  return "Unprintable error";
}

// The spaces are part of the texts because the report joins its pieces without separators: error 6
// starts "Overflow in module ", then come the module name and " at address ".
std::string_view piece_text(ReportPiece piece) {
  switch (piece) {
    case piece_in:
      return " in ";
    case piece_module:
      return "module ";
    case piece_at_address:
      return " at address ";
    case piece_hit_any_key:
      return "Hit any key to return to system";
    case piece_redo_from_start:
      return "Redo from start";
    case piece_break:
      return "*Break*";
  }
  // A number without a piece, such as 6, gives an empty view rather than a substitute text.
  return {};
}

std::string_view startup_text(StartupFailure failure) {
  switch (failure) {
    // Number 2 in this class, 7 among the numbered errors; both give the same text.
    case startup_out_of_memory:
      return out_of_memory_text;
  }
  return {};
}

#pragma GCC diagnostic pop

}  // namespace

// A number has meaning only within its class: 13 is "Type mismatch" as a numbered error but
// "*Break*" as a report piece. The views returned refer to string literals, so they stay valid for
// the whole run.
std::string_view message_text(ErrorClass error_class, std::uint8_t number) {
  switch (error_class) {
    case ErrorClass::numbered_error:
      return numbered_text(static_cast<ErrorNumber>(number));
    case ErrorClass::report_piece:
      return piece_text(static_cast<ReportPiece>(number));
    case ErrorClass::startup_failure:
      return startup_text(static_cast<StartupFailure>(number));
  }
  return {};
}

}  // namespace ninthwise
