// Cutting fields out of a file. Every loop takes at least one byte per step
// and keeps at most the first bytes of the field, so a field of any length is
// read in time linear in its length and in fixed memory.
#include "files/field_reader.hpp"

#include <optional>

#include "errors/run_time_error.hpp"
#include "forms/scan.hpp"

namespace ninthwise {

namespace {

constexpr std::uint8_t space = 32;
constexpr std::uint8_t comma = 44;
constexpr std::uint8_t double_quote = 34;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t null_byte = 0;

using Byte = std::optional<std::uint8_t>;

// Keeps the byte while the field holds fewer than its limit.
void keep(Text& field, std::uint8_t byte, std::size_t limit = longest_field) {
  if (field.size() < limit) field.push_back(static_cast<char>(byte));
}

// Bytes 0 are dropped everywhere, as if the file did not hold them.
Byte next(ByteReader& bytes) {
  for (;;) {
    const Byte byte = bytes.next_byte();
    if (!byte || *byte != null_byte) return byte;
  }
}

Byte skip_spaces(ByteReader& bytes) {
  Byte byte = next(bytes);
  while (byte && *byte == space) byte = next(bytes);
  return byte;
}

// A line feed directly after a carriage return belongs to the same line end.
void take_line_feed(ByteReader& bytes) {
  const Byte byte = next(bytes);
  if (byte && *byte != line_feed) bytes.give_back();
}

// After a field that did not end itself: a comma or a line end belongs to
// it; anything else starts the next field.
void end_field(ByteReader& bytes) {
  const Byte byte = skip_spaces(bytes);
  if (!byte || *byte == comma) return;
  if (*byte == carriage_return) {
    take_line_feed(bytes);
    return;
  }
  bytes.give_back();
}

Byte first_byte_of_field(ByteReader& bytes) {
  const Byte byte = skip_spaces(bytes);
  if (!byte) raise_error(input_past_end);
  return byte;
}

// Up to the closing double quote, line ends included; the field already
// holds the opening quote, which the limit does not count.
void collect_quoted(ByteReader& bytes, Text& field) {
  Byte byte = next(bytes);
  while (byte && *byte != double_quote) {
    keep(field, *byte, longest_field + 1);
    byte = next(bytes);
  }
  if (byte) end_field(bytes);
}

// Up to a comma or a carriage return; a line feed alone ends nothing.
void collect_unquoted(ByteReader& bytes, Byte byte, Text& field) {
  bool after_line_feed = false;
  for (; byte; byte = next(bytes)) {
    if (*byte == comma) return;
    if (*byte == line_feed) {
      after_line_feed = true;
      continue;
    }
    if (*byte == carriage_return) {
      if (after_line_feed) {
        after_line_feed = false;
        continue;
      }
      take_line_feed(bytes);
      return;
    }
    after_line_feed = false;
    keep(field, *byte);
  }
}

}  // namespace

Text read_text_field(ByteReader& bytes) {
  const Byte first = first_byte_of_field(bytes);
  Text field;
  if (*first == double_quote) {
    field.push_back('"');
    collect_quoted(bytes, field);
  } else {
    collect_unquoted(bytes, first, field);
  }
  std::size_t position = 0;
  return scan_text_item(field, position);
}

Number read_number_field(ByteReader& bytes) {
  Byte byte = first_byte_of_field(bytes);
  Text field;
  bool after_line_feed = false;
  for (; byte; byte = next(bytes)) {
    if (*byte == comma) break;
    if (*byte == space) {
      end_field(bytes);
      break;
    }
    if (*byte == carriage_return) {
      if (after_line_feed) {
        after_line_feed = false;
        continue;
      }
      take_line_feed(bytes);
      break;
    }
    // A line feed stays: the number's grammar reads it as a blank.
    after_line_feed = *byte == line_feed;
    keep(field, *byte);
  }
  std::size_t position = 0;
  return scan_number(field, position);
}

}  // namespace ninthwise
