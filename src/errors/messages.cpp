// The message catalogue.
#include "errors/messages.hpp"

namespace ninthwise {

namespace {

struct Message {
  ErrorClass error_class;
  std::uint8_t number;
  std::string_view text;
};

using enum ErrorClass;

constexpr Message catalogue[] = {
    {numbered_error, 5, "Illegal function call"},
    {numbered_error, 6, "Overflow"},
    {numbered_error, 7, "Out of memory"},
    {numbered_error, 11, "Division by zero"},
    {numbered_error, 13, "Type mismatch"},
    {numbered_error, 25, "Device fault"},
    {numbered_error, 52, "Bad file name or number"},
    {numbered_error, 53, "File not found"},
    {numbered_error, 54, "Bad file mode"},
    {numbered_error, 55, "File already open"},
    {numbered_error, 57, "Device I/O error"},
    {numbered_error, 61, "Disk full"},
    {numbered_error, 62, "Input past end of file"},
    {numbered_error, 63, "Bad record number"},
    {numbered_error, 64, "Bad file name"},
    {numbered_error, 67, "Too many files"},
    {numbered_error, 68, "Device unavailable"},
    {numbered_error, 70, "Permission denied"},
    {numbered_error, 71, "Disk not ready"},
    {numbered_error, 72, "Disk-media error"},
    {numbered_error, 75, "Path/File access error"},
    {numbered_error, 76, "Path not found"},
    {numbered_error, 255, "Unprintable error"},
    {report_piece, piece_in, " in "},
    {report_piece, piece_module, "module "},
    {report_piece, piece_at_address, " at address "},
    {report_piece, piece_hit_any_key, "Hit any key to return to system"},
    {report_piece, piece_redo_from_start, "Redo from start"},
    {report_piece, piece_break, "*Break*"},
    {internal_failure, 1, "Out of memory"},
    {startup_failure, 1, "Requires DOS 2.10 or later"},
    {startup_failure, 2, "Out of memory"},
};

}  // namespace

std::string_view message_text(ErrorClass error_class, std::uint8_t number) {
  for (const Message& message : catalogue) {
    if (message.error_class == error_class && message.number == number) return message.text;
  }
  if (error_class == numbered_error) return message_text(numbered_error, 255);
  return {};
}

}  // namespace ninthwise
