// The text-item rule and the number grammar: fixed tables of typed lines,
// inputs a megabyte long, and a generated sample checked against the C
// library's correctly rounded conversion.
#include "forms/scan.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "errors/run_time_error.hpp"

namespace ninthwise {
namespace {

// Control bytes spelled out, so that a failing case can be read in the log.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      out += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
    }
  }
  return out.size() > 120 ? out.substr(0, 120) + "..." : out;
}

enum class Outcome { value, overflow, mismatch };

// What scanning a number gave: a value and the rest of the line, or an error.
struct Scanned {
  Outcome outcome;
  Number value;
  std::string leftover;
};

Scanned scan_from(std::string_view line, std::size_t start = 0) {
  std::size_t position = start;
  try {
    const Number value = scan_number(line, position);
    return {Outcome::value, value, std::string(line.substr(position))};
  } catch (const RunTimeError& error) {
    EXPECT_TRUE(error.number == overflow || error.number == type_mismatch)
        << "error " << int{error.number};
    return {error.number == overflow ? Outcome::overflow : Outcome::mismatch, 0, ""};
  }
}

// Bit for bit, so that -0 and +0 differ.
void expect_same_number(Number expected, Number actual) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(expected), std::bit_cast<std::uint32_t>(actual))
      << "expected " << expected << ", got " << actual;
}

struct NumberCase {
  std::string text;
  Outcome outcome;
  double value;  // taken to the nearest Number, as a typed value would be
  std::string leftover = "";
  std::size_t start = 0;
};

constexpr Outcome ok = Outcome::value;
constexpr Outcome too_big = Outcome::overflow;
constexpr Outcome mismatch = Outcome::mismatch;

void check_numbers(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("text \"" + shown(c.text) + "\" from " + std::to_string(c.start));
    const Scanned got = scan_from(c.text, c.start);
    ASSERT_EQ(c.outcome, got.outcome);
    if (c.outcome != Outcome::value) continue;
    expect_same_number(static_cast<Number>(c.value), got.value);
    EXPECT_EQ(shown(c.leftover), shown(got.leftover));
  }
}

TEST(ScanNumber, TypedLinesOfTheGame) {
  check_numbers({
      {"1.0", ok, 1},       {" 2 ", ok, 2},         {"+2", ok, 2},         {"2.", ok, 2},
      {".2E1", ok, 2},      {"2!", ok, 2},          {"2#", ok, 2},         {"2%", ok, 2},
      {"2&", ok, 2},        {"&H2", ok, 2},         {"&O2", ok, 2},        {"1 E 0", ok, 1},
      {"", ok, 0},          {"2.5%", mismatch, 0},  {"1E2%", mismatch, 0}, {"two", ok, 0, "two"},
      {"2x", ok, 2, "x"},   {"1,2", ok, 1, ",2"},   {"1,2", ok, 2, "", 2}, {"2-", ok, 2, "-"},
      {"1E39", too_big, 0}, {"1E400", too_big, 0},  {"1E-50", ok, 0},      {"-0", ok, 0},
      {"&HFFFF", ok, -1},   {"&HFFFF&", ok, 65535},
  });
}

TEST(ScanNumber, DecimalForm) {
  check_numbers({
      // Blanks of every kind are ignored inside, gaps skipped around.
      {"1 2", ok, 12},
      {"- 5", ok, -5},
      {"\t\n 7 \t\n", ok, 7},
      {"7\r", ok, 7},
      {"\r7", ok, 7},
      {"1 . 5 e - 1", ok, 0.15},
      {"2 , 3", ok, 2, ", 3"},
      // No digit at all reads as 0.
      {"   ", ok, 0},
      {".", ok, 0},
      {"-", ok, 0, ""},
      {"+", ok, 0},
      {"+-5", ok, 0, "-5"},
      {"5.", ok, 5},
      {".5", ok, 0.5},
      {"-.5", ok, -0.5},
      {"- 0.0", ok, 0},
      // The second point stays after a digit and is taken before one.
      {"1.2.3", ok, 1.2, ".3"},
      {"1..5", ok, 1, ".5"},
      {"..", ok, 0},
      {"..5", ok, 0, "5"},
      // Exponents: E or D in either case, no digits meaning 0.
      {"1E", ok, 1},
      {"1E+", ok, 1},
      {"1E-", ok, 1},
      {"1D2", ok, 100},
      {"1e2", ok, 100},
      {"1d-2", ok, 0.01},
      {"25E-1", ok, 2.5},
      {"1E2.5", ok, 100, ".5"},
      {"1E5E3", ok, 100000, "E3"},
      {"0E99999", ok, 0},
      {"-0E-99999", ok, 0},
      {"0.000E400", ok, 0},
      {"1E" + std::string(300, '0') + "3", ok, 1000},
      {"1E-" + std::string(300, '0') + "5", ok, 1e-5},
      {"1E" + std::string(300, '9'), too_big, 0},
      {"1E-" + std::string(300, '9'), ok, 0},
      {"0E" + std::string(300, '9'), ok, 0},
      // The edges of the Number range.
      {"3.4028235E38", ok, 3.4028234663852886e38},
      {"-3.4028235E38", ok, -3.4028234663852886e38},
      {"3.4028235677973366E38", too_big, 0},
      {"3.4028235677973364E38", ok, 3.4028234663852886e38},
      // Below the midpoint to infinity, but its nearest double is that midpoint.
      {"3.4028235677973365E38", too_big, 0},
      {"340282356779733650000000000000000000000", too_big, 0},
      {"-1E39", too_big, 0},
      {"1.4E-45", ok, 1.401298464324817e-45},
      {"7.1E-46", ok, 1.401298464324817e-45},
      {"7E-46", ok, 0},
      {"-7E-46", ok, 0},
      {"1.17549435E-38", ok, 1.1754943508222875e-38},
      // Leading zeros are not significant; digits past the 18th count as zeros.
      {"00000000000000000000000000001", ok, 1},
      {"0.00000000000000000000000000000000000000001", ok, 1e-41},
      {"123456789012345678999", ok, 123456789012345678000.0},
      {"1.000000059604644886413", ok, 1.0},
      {"1.00000005960464489", ok, 1.00000011920928955078125},
      // The nearest double first, then the nearest Number: a value just below
      // a midpoint between Numbers lands on it and rounds to even.
      {"1.000000059604644775390625", ok, 1.0},
      {"1.0000001788139343", ok, 1.0000002384185791015625},
      // A score of the record file: its nearest double is the midpoint below
      // 9, which goes to 9; a conversion to a wider format first lands below
      // the midpoint, on the Number under 9.
      {"8.999999523162841", ok, 9},
      {"-8.999999523162841", ok, -9},
      {"8.99999952316284", ok, 8.99999904632568359375},
      // Suffixes after ignored blanks.
      {"1 %", ok, 1},
      {"1 !", ok, 1},
      {"1E2!", ok, 100},
      {"1.5#", ok, 1.5},
      {"1!E2", ok, 1, "E2"},
  });
}

TEST(ScanNumber, WholeNumberSuffixes) {
  check_numbers({
      {"32767%", ok, 32767},
      {"-32768%", ok, -32768},
      {"32768%", mismatch, 0},
      {"-32769%", mismatch, 0},
      {"000000000000000000000000032767%", ok, 32767},
      {"99999999999999999999%", mismatch, 0},
      {"2147483647&", ok, 2147483647},
      {"-2147483648&", ok, -2147483648.0},
      {"2147483648&", mismatch, 0},
      {"-2147483649&", mismatch, 0},
      {"99999999999999999999&", mismatch, 0},
      {"-0%", ok, 0},
      {"2.%", mismatch, 0},
      {"%", mismatch, 0},
      {"-&", mismatch, 0},
      {"1E0&", mismatch, 0},
      {"1 2 %", ok, 12},
  });
}

TEST(ScanNumber, RadixForms) {
  check_numbers({
      {"&17", ok, 15},
      {"&o17", ok, 15},
      {"&h1f", ok, 31},
      {"&HfF", ok, 255},
      {"&H8000", ok, -32768},
      {"&H7FFF", ok, 32767},
      {"&H10000", ok, 65536},
      {"&H-1", ok, -1},
      {"&H+FFFF", ok, -1},
      {"&H-FFFF", ok, -65535},
      {"&H-80000000", ok, -2147483648.0},
      {"&HFFFFFFFF", ok, -1},
      {"&H7FFFFFFF", ok, 2147483647},
      {"&37777777777", ok, -1},
      // No digit: 0, and whatever stopped it stays.
      {"&", ok, 0},
      {"&H", ok, 0},
      {"&O", ok, 0},
      {"&8", ok, 0, "8"},
      {"&HG", ok, 0, "G"},
      {"&H!", ok, 0},
      // Blanks are not ignored here.
      {"&H 1", ok, 0, "1"},
      {"& H1", ok, 0, "H1"},
      {"&H1 ", ok, 1},
      {"&H7\r", ok, 7, "\r"},
      {"&HFFFF &", ok, -1, "&"},
      {"&H12G", ok, 18, "G"},
      // Digits past 32 bits keep the low 32 bits and fit no suffix.
      {"&H100000000", ok, 0},
      {"&H1FFFFFFFF", ok, -1},
      {"&H10000FFFF", ok, 65535},
      {"&H" + std::string(1000, 'F'), ok, -1},
      {"&H100000000&", mismatch, 0},
      {"&H100000000%", mismatch, 0},
      // Suffixes: the 16-bit reading passes %, the written value decides the rest.
      {"&HFFFF%", ok, -1},
      {"&H10000%", mismatch, 0},
      {"&H-8000%", ok, -32768},
      {"&H-8001%", mismatch, 0},
      {"&HFFFFFFFF&", mismatch, 0},
      {"&H7FFFFFFF&", ok, 2147483647},
      {"&H-80000000&", ok, -2147483648.0},
      {"&H-80000001&", mismatch, 0},
      {"&H%", mismatch, 0},
      {"&&", mismatch, 0},
      {"&H1#", ok, 1},
  });
}

TEST(ScanNumber, ReadsItemsOneAfterAnother) {
  const std::string line = " 1 , &H10 ,-2.5E1 ,";
  std::size_t position = 0;
  std::vector<Number> values;
  for (int i = 0; i < 3; ++i) {
    values.push_back(scan_number(line, position));
    ASSERT_LT(position, line.size());
    ASSERT_EQ(',', line[position]);
    ++position;
  }
  EXPECT_EQ(line.size(), position);
  EXPECT_EQ((std::vector<Number>{1, 16, -25}), values);
}

TEST(ScanNumber, StartPastTheEndReadsNothing) {
  std::size_t position = 10;
  expect_same_number(0, scan_number("12", position));
  EXPECT_EQ(2u, position);
}

// A megabyte of one thing: values come out right and the scan finishes.
TEST(ScanNumber, MegabyteTexts) {
  constexpr std::size_t megabyte = 1 << 20;
  check_numbers({
      {std::string(megabyte, '9'), too_big, 0},
      {std::string(megabyte, '0') + "5", ok, 5},
      {"0." + std::string(megabyte, '0') + "1E" + std::to_string(megabyte + 1), ok, 1},
      {"1" + std::string(megabyte, '0') + "E-" + std::to_string(megabyte), ok, 1},
      {"1." + std::string(megabyte, '1'), ok, 1.11111111111111111},
      {std::string(megabyte, ' ') + "5" + std::string(megabyte, '\r'), ok, 5},
      {"1E" + std::string(megabyte, '0') + "1", ok, 10},
      {std::string(megabyte, '.'), ok, 0, std::string(megabyte - 2, '.')},
      {"&H" + std::string(megabyte, '0') + "1", ok, 1},
  });
}

// --- The generated sample against the C library --------------------------

// A decimal number text built from known parts, and the value those parts
// must give.
struct Generated {
  std::string text;
  Outcome outcome;
  Number value;
};

class NumberGenerator {
 public:
  explicit NumberGenerator(std::uint64_t seed) : random_(seed) {}

  Generated next() {
    const int kind = below(10);
    if (kind == 0) return near_midpoint();
    if (kind == 1) return near_edge();
    return arbitrary();
  }

 private:
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool chance(int percent) { return below(100) < percent; }

  std::string digits(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>('0' + below(10));
    return out;
  }

  int digit_count() {
    switch (below(6)) {
      case 0:
        return 0;
      case 1:
        return 1 + below(3);
      case 2:
        return 15 + below(8);  // around the 18 kept digits
      case 3:
        return 30 + below(300);
      default:
        return below(12);
    }
  }

  // Written exponent digits and the exponent they mean, clamped where
  // only its sign matters.
  std::pair<std::string, long> exponent() {
    switch (below(5)) {
      case 0: {
        const long value = below(130) - 65;
        return {std::string(below(300), '0') + std::to_string(std::labs(value)), value};
      }
      case 1: {
        std::string written = std::to_string(1 + below(9)) + digits(100 + below(300));
        return {written, 99999999};
      }
      default: {
        const long value = below(100) - 50;
        return {std::to_string(std::labs(value)), value};
      }
    }
  }

  // Digits past the 18th significant one become zeros, which strtod then
  // converts exactly as written.
  static std::string kept_digits_only(std::string mantissa) {
    int significant = 0;
    for (char& c : mantissa) {
      if (c < '0' || c > '9') continue;
      if (significant > 0 || c != '0') ++significant;
      if (significant > 18) c = '0';
    }
    return mantissa;
  }

  static Generated expect(std::string text, bool negative, const std::string& mantissa,
                          long exponent) {
    const std::string reference = "0" + kept_digits_only(mantissa) + "e" + std::to_string(exponent);
    const double nearest = std::strtod(reference.c_str(), nullptr);
    const Number number = reduced_to_number(nearest);
    if (std::isinf(number)) return {std::move(text), Outcome::overflow, 0};
    return {std::move(text), Outcome::value, negative && number != 0 ? -number : number};
  }

  // Blanks of every kind between the characters, now and then.
  std::string with_blanks(const std::string& plain) {
    const int percent = chance(70) ? 0 : 5 + below(30);
    static constexpr char blanks[] = {' ', '\t', '\n', '\r'};
    std::string out;
    for (const char c : plain) {
      while (percent > 0 && chance(percent)) out += blanks[below(4)];
      out += c;
    }
    while (percent > 0 && chance(percent)) out += blanks[below(4)];
    return out;
  }

  Generated assemble(bool negative, const std::string& mantissa, bool with_exponent,
                     const std::string& written_exponent, long exponent) {
    std::string plain;
    if (negative) {
      plain += '-';
    } else if (chance(20)) {
      plain += '+';
    }
    plain += mantissa;
    if (with_exponent) {
      plain += "EeDd"[below(4)];
      if (exponent < 0) {
        plain += '-';
      } else if (chance(30)) {
        plain += '+';
      }
      plain += written_exponent;
    }
    std::string text = with_blanks(plain);
    // After a suffix the number has ended: only the gaps between items follow.
    if (chance(10)) text += std::string(1, "!#"[below(2)]) + std::string(below(3), ' ');
    return expect(std::move(text), negative, mantissa, with_exponent ? exponent : 0);
  }

  Generated arbitrary() {
    std::string mantissa = digits(digit_count());
    if (chance(60)) {
      const int lead = chance(30) ? below(50) : 0;
      mantissa += "." + std::string(lead, '0') + digits(digit_count());
    }
    const bool with_exponent = chance(70);
    auto [written, value] = exponent();
    if (value == 99999999 && chance(50)) value = -99999999;
    return assemble(chance(40), mantissa, with_exponent, written, value);
  }

  // The exact midpoint between two neighbouring Numbers, written with a
  // random count of digits: the double rounding and the 18-digit cut both
  // decide here.
  Generated near_midpoint() {
    const auto low_bits = std::uniform_int_distribution<std::uint32_t>(1, 0x7F7FFFFE)(random_);
    const double low = std::bit_cast<float>(low_bits);
    const double high = std::bit_cast<float>(low_bits + 1);
    const double midpoint = low + (high - low) / 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", 14 + below(12), midpoint);
    std::string written(text);
    const auto e = written.find('e');
    const long power = std::strtol(written.c_str() + e + 1, nullptr, 10);
    std::string mantissa = written.substr(0, e);
    if (chance(30)) mantissa += digits(1 + below(10));
    return assemble(chance(50), mantissa, true, std::to_string(std::labs(power)), power);
  }

  // Around the largest Number and the smallest ones.
  Generated near_edge() {
    static const std::string edges[] = {"3.40282346638528859", "3.40282356779733661",
                                        "1.40129846432481707", "7.00649232162408535",
                                        "1.17549435082228751"};
    static constexpr long powers[] = {38, 38, -45, -46, -38};
    const int which = below(5);
    std::string mantissa = edges[which].substr(0, 10 + below(10));
    if (chance(50)) mantissa += digits(1 + below(20));
    const long power = powers[which];
    return assemble(chance(50), mantissa, true, std::to_string(std::labs(power)), power);
  }

  std::mt19937_64 random_;
};

TEST(ScanNumber, AgreesWithTheCLibraryOnGeneratedTexts) {
  NumberGenerator generator(20240601);
  int failures = 0;
  for (int i = 0; i < 200000 && failures < 10; ++i) {
    const Generated sample = generator.next();
    const Scanned got = scan_from(sample.text);
    const bool agrees =
        got.outcome == sample.outcome &&
        (got.outcome != Outcome::value ||
         (std::bit_cast<std::uint32_t>(got.value) == std::bit_cast<std::uint32_t>(sample.value) &&
          got.leftover.empty()));
    if (!agrees) {
      ++failures;
      ADD_FAILURE() << "text \"" << shown(sample.text) << "\": expected "
                    << static_cast<int>(sample.outcome) << " " << sample.value << ", got "
                    << static_cast<int>(got.outcome) << " " << got.value << " leaving \""
                    << shown(got.leftover) << "\"";
    }
  }
}

// --- Text items ------------------------------------------------------------

struct TextCase {
  std::string line;
  std::string text;
  std::string leftover;
  std::size_t start = 0;
};

TEST(ScanTextItem, Table) {
  const std::vector<TextCase> cases = {
      {"", "", ""},
      {"  Ann  ", "Ann", ""},
      {"   ", "", ""},
      {"\t\n x", "x", ""},
      {"Smith, John", "Smith", ", John"},
      {"\"Smith, John\"", "Smith, John", ""},
      {"\"abc", "abc", ""},
      {"\"abc\"def", "abc", "def"},
      {"\"abc\"  \t,x", "abc", ",x"},
      {"\"  a , b  \"  ,x", "  a , b  ", ",x"},
      {"\"\"", "", ""},
      {"\"", "", ""},
      {",x", "", ",x"},
      {"  ,x", "", ",x"},
      {"a,b", "b", "", 2},
      {"a\"b\" c", "a\"b\" c", ""},
      // Only code 32 is cut from the end of an unquoted text.
      {"Ann \t", "Ann \t", ""},
      {"x  \n,y", "x  \n", ",y"},
      {"\r x", "\r x", ""},
      {std::string("a\0\xFF b", 5), std::string("a\0\xFF b", 5), ""},
      {std::string(1 << 20, 'x') + "  ,", std::string(1 << 20, 'x'), ","},
      {"\"" + std::string(1 << 20, ',') + "\"", std::string(1 << 20, ','), ""},
      {"ab", "", "", 7},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE("line \"" + shown(c.line) + "\" from " + std::to_string(c.start));
    std::size_t position = c.start;
    const Text text = scan_text_item(c.line, position);
    EXPECT_EQ(shown(c.text), shown(text));
    EXPECT_EQ(c.text.size(), text.size());
    ASSERT_LE(position, c.line.size());
    EXPECT_EQ(shown(c.leftover), shown(std::string_view(c.line).substr(position)));
  }
}

}  // namespace
}  // namespace ninthwise
