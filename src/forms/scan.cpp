// The text-item rule and the number grammar shared by typed lines and file
// fields. A field may hold any byte and be of any length, so every loop here
// consumes at least one character per step and nothing grows with the input
// except the returned text.
#include "forms/scan.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "errors/run_time_error.hpp"

namespace ninthwise {

namespace {

constexpr int end_of_line = -1;

// Blanks between items, skipped before and after every item.
constexpr bool is_gap(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// Blanks that a decimal number ignores wherever they stand. A carriage return
// can reach here only from a file field, where it is one more blank.
constexpr bool is_blank(int c) { return is_gap(c) || c == '\r'; }

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Significant digits beyond these count only by their place, as zeros.
constexpr int kept_digit_count = 18;

// An exponent stops growing here. Far beyond any Number, yet so far below
// the range of std::int64_t that adding the place of a point anywhere in a
// text that fits in memory cannot bring it back into range or overflow.
constexpr std::int64_t exponent_cap = 100'000'000'000'000'000;

// A type suffix needs a written value only to tell whether it lies in the
// 32-bit range; past this it is held at this bound.
constexpr std::int64_t written_cap = std::int64_t{1} << 40;

// Where the nearest Number becomes infinite: halfway from the largest finite
// Number to the next power of two, where rounding to even goes up.
constexpr double overflow_threshold = 0x1.ffffffp127;

// A read position over one line; past the end it reads as end_of_line.
class Cursor {
 public:
  Cursor(std::string_view line, std::size_t at)
      : line_(line), at_(at < line.size() ? at : line.size()) {}

  int peek() const {
    return at_ < line_.size() ? static_cast<unsigned char>(line_[at_]) : end_of_line;
  }
  void advance() { ++at_; }
  std::size_t at() const { return at_; }

  // The next character that is not a blank of a decimal number; the blanks
  // before it are consumed.
  int peek_past_blanks() {
    while (is_blank(peek())) advance();
    return peek();
  }
  void skip_gaps() {
    while (is_gap(peek())) advance();
  }

 private:
  std::string_view line_;
  std::size_t at_;
};

// What a type suffix needs to know about the number before it.
struct WrittenForm {
  bool whole;          // at least one digit; decimal form: no point, no exponent letter
  bool sixteen_bit;    // the radix form took its 16-bit reading
  std::int64_t value;  // the value of the digits with the written sign, held at written_cap
};

constexpr bool lies_in(std::int64_t value, std::int64_t low, std::int64_t high) {
  return value >= low && value <= high;
}

// Consumes the type suffix at the cursor, if one stands there, once the
// number is known to fit it.
void take_suffix(Cursor& cursor, int c, const WrittenForm& written) {
  switch (c) {
    case '!':
    case '#':
      break;
    case '%':
      if (!written.whole || !(written.sixteen_bit || lies_in(written.value, -32768, 32767)))
        raise_error(type_mismatch);
      break;
    case '&':
      if (!written.whole || !lies_in(written.value, std::numeric_limits<Long>::min(),
                                     std::numeric_limits<Long>::max()))
        raise_error(type_mismatch);
      break;
    default:
      return;
  }
  cursor.advance();
}

// The significant digits of a decimal number: its value is the kept digits,
// read as an integer, times ten to the power.
class Significand {
 public:
  void add(int c, bool after_point) {
    if (count_ == 0 && c == '0') {
      if (after_point) --power_;
    } else if (count_ < kept_digit_count) {
      digits_[count_++] = static_cast<char>(c);
      kept_ = kept_ * 10 + static_cast<unsigned>(c - '0');
      if (after_point) --power_;
    } else if (!after_point) {
      ++power_;
    }
  }

  // The nearest Number to the digits times ten to the exponent, by way of the
  // nearest double.
  Number nearest_number(std::int64_t exponent) const {
    if (count_ == 0) return 0;
    const std::int64_t power = power_ + exponent;
    // The value lies in [10^(magnitude-1), 10^magnitude).
    const std::int64_t magnitude = power + count_;
    if (magnitude > 39) raise_error(overflow);
    // Below 10^-46, less than half the smallest Number, whatever the digits.
    if (magnitude < -45) return 0;
    const double nearest = nearest_double(static_cast<int>(power));
    if (nearest >= overflow_threshold) raise_error(overflow);
    return reduced_to_number(nearest);
  }

 private:
  // Exact in a double: the kept integer times ten to power, rounded once.
  double nearest_double(int power) const {
    static constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int largest_exact_power = 22;
    constexpr std::uint64_t exact_integers = std::uint64_t{1} << 53;
    // Both operands exact, so one multiplication or division rounds correctly:
    // the common short numbers never need the general conversion. Only where
    // double arithmetic is done in double: a wider format (the x87 unit's)
    // rounds first to its own precision, and rounding that again to double
    // is not always the nearest double.
    if (FLT_EVAL_METHOD == 0 && kept_ <= exact_integers) {
      const double kept = static_cast<double>(kept_);
      if (power >= 0 && power <= largest_exact_power) return kept * exact_powers[power];
      if (power < 0 && power >= -largest_exact_power) return kept / exact_powers[-power];
      if (power > largest_exact_power && power <= largest_exact_power + 15) {
        const auto scale = static_cast<std::uint64_t>(exact_powers[power - largest_exact_power]);
        if (kept_ <= exact_integers / scale)
          return static_cast<double>(kept_ * scale) * exact_powers[largest_exact_power];
      }
    }
    // The general case: the C library's correctly rounded conversion of the
    // kept digits. The text is digits, an "e" and the power, with no point,
    // which every locale reads alike.
    char text[kept_digit_count + 16];
    char* end = text;
    for (int i = 0; i < count_; ++i) *end++ = digits_[i];
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text - 1, power).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
  }

  char digits_[kept_digit_count];
  int count_ = 0;
  std::uint64_t kept_ = 0;
  std::int64_t power_ = 0;
};

// Optional sign, mantissa, optional exponent, optional suffix, with blanks
// ignored throughout.
Number scan_decimal(Cursor& cursor) {
  bool negative = false;
  int c = cursor.peek_past_blanks();
  if (c == '+' || c == '-') {
    negative = c == '-';
    cursor.advance();
  }

  Significand significand;
  bool any_digit = false;
  bool point = false;
  std::int64_t written = 0;
  for (c = cursor.peek_past_blanks();; c = cursor.peek_past_blanks()) {
    if (is_digit(c)) {
      significand.add(c, point);
      if (written < written_cap) written = written * 10 + (c - '0');
      any_digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // A second point ends the mantissa; it belongs to the number only when
      // no digit came before it, so that 1.2.3 leaves .3 behind.
      if (c == '.' && !any_digit) cursor.advance();
      break;
    }
    cursor.advance();
  }

  bool exponent_letter = false;
  std::int64_t exponent = 0;
  c = cursor.peek_past_blanks();
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    exponent_letter = true;
    cursor.advance();
    bool exponent_negative = false;
    c = cursor.peek_past_blanks();
    if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      cursor.advance();
      c = cursor.peek_past_blanks();
    }
    for (; is_digit(c); c = cursor.peek_past_blanks()) {
      if (exponent < exponent_cap) exponent = exponent * 10 + (c - '0');
      cursor.advance();
    }
    if (exponent_negative) exponent = -exponent;
  }

  const Number magnitude = significand.nearest_number(exponent);
  take_suffix(
      cursor, c,
      WrittenForm{any_digit && !point && !exponent_letter, false,
                  negative ? -std::min(written, written_cap) : std::min(written, written_cap)});
  // The sign goes on last, and never onto a zero.
  return negative && magnitude != 0 ? -magnitude : magnitude;
}

constexpr int digit_in_base(int c, unsigned base) {
  if (is_digit(c)) return static_cast<unsigned>(c - '0') < base ? c - '0' : -1;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// After the ampersand: H for hexadecimal, O or any other character for
// octal, an optional sign, then the digits, with no blanks anywhere.
Number scan_radix(Cursor& cursor) {
  unsigned base = 8;
  int c = cursor.peek();
  if (c == 'H' || c == 'h') {
    base = 16;
    cursor.advance();
  } else if (c == 'O' || c == 'o') {
    cursor.advance();
  }
  bool negative = false;
  c = cursor.peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    cursor.advance();
  }

  // Digits past 32 bits keep the low 32 bits, as unsigned arithmetic does;
  // such a number is marked so that no type suffix accepts it, since its
  // written value lies beyond every range a suffix allows.
  std::uint32_t bits = 0;
  bool any_digit = false;
  bool beyond_32_bits = false;
  for (int d; (d = digit_in_base(cursor.peek(), base)) >= 0; cursor.advance()) {
    const auto digit = static_cast<std::uint32_t>(d);
    beyond_32_bits =
        beyond_32_bits || bits > (std::numeric_limits<std::uint32_t>::max() - digit) / base;
    bits = bits * base + digit;
    any_digit = true;
  }

  const bool sixteen_bit = !beyond_32_bits && !negative && bits <= 0xFFFF && cursor.peek() != '&';
  Long value;
  if (sixteen_bit) {
    value = static_cast<std::int16_t>(bits);
  } else if (negative) {
    // Negated within 32 bits, so that &H-80000000 is -2147483648, the value
    // written.
    value = static_cast<Long>(0u - bits);
  } else {
    value = static_cast<Long>(bits);
  }
  const std::int64_t digits_value = beyond_32_bits ? written_cap : std::int64_t{bits};
  take_suffix(cursor, cursor.peek(),
              WrittenForm{any_digit, sixteen_bit, negative ? -digits_value : digits_value});
  return reduced_to_number(value);
}

}  // namespace

Text scan_text_item(std::string_view line, std::size_t& position) {
  Cursor cursor(line, position);
  cursor.skip_gaps();
  std::size_t start = cursor.at();
  std::size_t end = 0;
  std::size_t resume = 0;
  if (cursor.peek() == '"') {
    // Nothing of a quoted text is trimmed; without a closing quote it runs to
    // the end of the line.
    ++start;
    end = std::min(line.find('"', start), line.size());
    resume = end < line.size() ? end + 1 : end;
  } else {
    end = std::min(line.find(',', start), line.size());
    resume = end;
    while (end > start && line[end - 1] == ' ') --end;
  }
  Cursor after(line, resume);
  after.skip_gaps();
  position = after.at();
  return Text(line.substr(start, end - start));
}

Number scan_number(std::string_view line, std::size_t& position) {
  Cursor cursor(line, position);
  cursor.skip_gaps();
  Number value;
  if (cursor.peek() == '&') {
    cursor.advance();
    value = scan_radix(cursor);
  } else {
    value = scan_decimal(cursor);
  }
  cursor.skip_gaps();
  position = cursor.at();
  return value;
}

}  // namespace ninthwise
