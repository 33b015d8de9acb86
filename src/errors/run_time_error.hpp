// The ways out of a running program: a numbered run-time error, the normal
// end and the break key. Each is thrown and unwinds to the top of the program,
// which writes the report and runs the end sequence.
#pragma once

#include <cstdint>

namespace ninthwise {

// The numbered run-time errors this program raises.
enum ErrorNumber : std::uint8_t {
  illegal_function_call = 5,
  overflow = 6,
  out_of_memory = 7,
  division_by_zero = 11,
  type_mismatch = 13,
  device_fault = 25,
  bad_file_name_or_number = 52,
  file_not_found = 53,
  bad_file_mode = 54,
  file_already_open = 55,
  device_io_error = 57,
  disk_full = 61,
  input_past_end = 62,
  bad_record_number = 63,
  bad_file_name = 64,
  too_many_files = 67,
  device_unavailable = 68,
  permission_denied = 70,
  disk_not_ready = 71,
  disk_media_error = 72,
  path_file_access_error = 75,
  path_not_found = 76,
  unprintable_error = 255,
};

// A place in the program's source where a service is called. Taken as a
// defaulted argument, the builtins name the caller's file and line (they work
// in every compiler this builds with, unlike std::source_location).
struct CallSite {
  CallSite(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE())
      : file(file), line(line) {}

  const char* file;
  unsigned line;
};

// A raised run-time error. The location is the report's segment:offset pair:
// the call of the failing service, the same in every run and in every build.
struct RunTimeError {
  ErrorNumber number;
  std::uint16_t segment;
  std::uint16_t offset;
};

// The normal end of the program.
struct NormalEnd {};

// The break key typed while a line was being edited.
struct BreakKey {};

// A signal from outside (SIGTERM, SIGHUP, ...) or the terminal gone away. The
// end sequence's closing steps run, the terminal is given back, and the
// process then ends by this signal.
struct HostSignal {
  int number;
};

// Raised where the fault is found, the error is located there until a
// service's entry point places it at the service's call.
[[noreturn]] void raise_error(ErrorNumber number, CallSite site = {});

// A service's public entry points take the caller's CallSite and end in a
// function-try-block whose handler calls this, so that an error raised
// anywhere beneath the entry point is reported just after its call; where one
// entry point calls another, the outermost, the program's own call, wins:
//
//   Text ChannelTable::read_text_field(CallSite site) try {
//     ...
//   } catch (RunTimeError& error) {
//     reraise_at(error, site);
//   }
[[noreturn]] void reraise_at(RunTimeError& error, CallSite site);
[[noreturn]] void end_program();
[[noreturn]] void stop_on_break();

}  // namespace ninthwise
