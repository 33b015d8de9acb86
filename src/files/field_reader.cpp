// Cutting fields out of a file. Every loop takes at least one byte per step,
// so a field of any length is read in time linear in its length; a text
// keeps at most its first bytes and a number only what can change its
// value, so the memory of neither grows with blanks, zeros or a long tail.
#include "files/field_reader.hpp"

#include <optional>
#include <string_view>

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
constexpr std::uint8_t tab = 9;

using Byte = std::optional<std::uint8_t>;

// Keeps the byte while the field holds fewer than its limit.
void keep(Text& field, std::uint8_t byte, std::size_t limit = longest_line) {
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
    keep(field, *byte, longest_line + 1);
    byte = next(bytes);
  }
  if (byte) end_field(bytes);
}

// Blanks that a text item skips before its first byte.
bool is_leading_blank(std::uint8_t byte) { return byte == space || byte == tab; }

// Up to a comma or a carriage return; a line feed alone ends nothing.
// Leading blanks are not kept, so that any number of them costs nothing and
// the text's own first bytes are kept. Answers whether a byte other than a
// space came after the kept bytes: then their trailing spaces are inside
// the text, not at its end.
bool collect_unquoted(ByteReader& bytes, Byte byte, Text& field) {
  bool after_line_feed = false;
  bool more_text = false;
  for (; byte; byte = next(bytes)) {
    if (*byte == comma) break;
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
      break;
    }
    after_line_feed = false;
    if (field.empty() && is_leading_blank(*byte)) continue;
    // A text that begins with a double quote reads as quoted, and the quote
    // is not the text's.
    const std::size_t limit = longest_line + (field.starts_with('"') ? 1 : 0);
    if (field.size() < limit) {
      field.push_back(static_cast<char>(*byte));
    } else if (*byte != space) {
      more_text = true;
    }
  }
  return more_text;
}

// The bytes that a number, in either of its forms, may hold: the first byte
// of a field outside these ends the number, and nothing after it can
// change the value.
bool may_be_in_a_number(std::uint8_t byte) {
  constexpr std::string_view number_bytes = "0123456789.+-EeDd!#%&HhOoAaBbCcFf\t\n\r";
  return number_bytes.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Leading zeros count for nothing but the one that shows there is a digit.
bool is_extra_leading_zero(const Text& field, std::uint8_t byte) {
  if (byte != '0') return false;
  const std::string_view kept = field;
  return kept == "0" || kept == "+0" || kept == "-0";
}

}  // namespace

Text read_text_field(ByteReader& bytes) {
  const Byte first = first_byte_of_field(bytes);
  Text field;
  if (*first == double_quote) {
    field.push_back('"');
    collect_quoted(bytes, field);
  } else if (collect_unquoted(bytes, first, field) && !field.starts_with('"')) {
    // Longer than a typed line: its first bytes, trailing spaces and all.
    return field;
  }
  std::size_t position = 0;
  return scan_text_item(field, position);
}

// The number's bytes are kept whole, as an unbounded reader would read them,
// but for what cannot change the value: blanks before it, leading zeros, and
// whatever follows the first byte that ends it.
Number read_number_field(ByteReader& bytes) {
  Byte byte = first_byte_of_field(bytes);
  Text field;
  bool after_line_feed = false;
  bool number_ended = false;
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
    if (number_ended || is_extra_leading_zero(field, *byte)) continue;
    if (field.empty() && (*byte == tab || *byte == line_feed)) continue;
    field.push_back(static_cast<char>(*byte));
    number_ended = !may_be_in_a_number(*byte);
  }
  std::size_t position = 0;
  return scan_number(field, position);
}

}  // namespace ninthwise
