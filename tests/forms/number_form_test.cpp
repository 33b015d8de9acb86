// The display form of Numbers: the documented forms, the signs of zero, the
// non-finite values, and a cross-check against a slow string-based reference.
#include "forms/number_form.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace ninthwise {
namespace {

// The written text only labels a failure and is never parsed. What gets formatted is the value,
// already rounded by the compiler to the nearest Number, so 99999990.0f is really 99999992.
struct FormCase {
  const char* written;  // the value as a person writes it
  Number value;
  const char* form;
};

// The forms are compared whole, including the sign place in front (a blank unless negative) and
// the blank behind.
TEST(FormatNumber, DocumentedForms) {
  const FormCase cases[] = {
      {"0", 0.0f, " 0 "},
      {"-0", -0.0f, " 0 "},
      {"5", 5.0f, " 5 "},
      {"45", 45.0f, " 45 "},
      {"100", 100.0f, " 100 "},
      {"198", 198.0f, " 198 "},
      {"1000", 1000.0f, " 1000 "},
      {"-3", -3.0f, "-3 "},
      {"-0.5", -0.5f, "-.5 "},
      {"0.5", 0.5f, " .5 "},
      {"0.1", 0.1f, " .1 "},
      {"2/3", 2.0f / 3.0f, " .6666667 "},
      {"12.5", 12.5f, " 12.5 "},
      {"123.456", 123.456f, " 123.456 "},
      {"1234567", 1234567.0f, " 1234567 "},
      {"1234567.5", 1234567.5f, " 1234568 "},
      {"9999999", 9999999.0f, " 9999999 "},
      {"10000000", 10000000.0f, " 1E+07 "},
      {"10000001", 10000001.0f, " 1E+07 "},
      {"12345678", 12345678.0f, " 1.234568E+07 "},
      {"-12345678", -12345678.0f, "-1.234568E+07 "},
      {"16777216", 16777216.0f, " 1.677722E+07 "},
      {"99999990", 99999990.0f, " 9.999999E+07 "},
      {"1E+20", 1e20f, " 1E+20 "},
      {"largest Number", std::numeric_limits<Number>::max(), " 3.402823E+38 "},
      {"0.0001", 0.0001f, " .0001 "},
      {"0.001234", 0.001234f, " .001234 "},
      {"1E-05", 1e-5f, " .00001 "},
      {"1E-07", 1e-7f, " .0000001 "},
      {"1.5E-07", 1.5e-7f, " 1.5E-07 "},
      {"1E-08", 1e-8f, " 1E-08 "},
      {"0.00012345", 0.00012345f, " 1.2345E-04 "},
      {"-1E-10", -1e-10f, "-1E-10 "},
      {"smallest normal Number", std::numeric_limits<Number>::min(), " 1.175494E-38 "},
      {"smallest positive Number", std::numeric_limits<Number>::denorm_min(), " 1.401298E-45 "},
      // Beyond the documented list: the edges of the two layouts and of the carry.
      {"9999999.5 is held as 10000000", 9999999.5f, " 1E+07 "},
      {"largest negative", -std::numeric_limits<Number>::max(), "-3.402823E+38 "},
      {"smallest negative", -std::numeric_limits<Number>::denorm_min(), "-1.401298E-45 "},
      {"seven places behind the point", 0.1234567f, " .1234567 "},
      {"eight places goes scientific", 0.01234567f, " 1.234567E-02 "},
      {"a quarter past a 7-digit whole", 1234567.25f, " 1234567 "},
      {"digits in front and behind", 1234.5f, " 1234.5 "},
      {"whole 7-digit past the fast path", 8388608.5f, " 8388608 "},
      {"carry through nines", 0.99999999f, " 1 "},
      {"carry at the top of the range", 99999996.0f, " 1E+08 "},
      {"a negative exponent of 10", 1e-10f, " 1E-10 "},
      {"large with digits", 1.5e30f, " 1.5E+30 "},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(format_number(c.value), c.form) << c.written;
  }
}

// The values are given as bits because a float literal cannot spell out the sign, quiet bit and
// payload of a NaN.
struct BitsCase {
  const char* name;
  std::uint32_t bits;
  const char* form;
};

// Of the NaN patterns here just 0xFFC00000 gives IND. One more payload bit, as in 0xFFC00001, or a
// clear sign bit, as in 0x7FC00000, makes it NAN.
TEST(FormatNumber, NonFiniteValues) {
  const BitsCase cases[] = {
      {"infinity", 0x7F800000, " 1.#INF "},
      {"minus infinity", 0xFF800000, "-1.#INF "},
      {"the indefinite value", 0xFFC00000, "-1.#IND "},
      {"positive quiet bit alone", 0x7FC00000, " 1.#NAN "},
      {"signalling", 0x7F800001, " 1.#NAN "},
      {"negative signalling", 0xFF800001, "-1.#NAN "},
      {"negative quiet with payload", 0xFFC00001, "-1.#NAN "},
      {"all fraction bits", 0xFFFFFFFF, "-1.#NAN "},
  };
  for (const BitsCase& c : cases) {
    EXPECT_EQ(format_number(std::bit_cast<Number>(c.bits)), c.form) << c.name;
  }
}

// The slow reference: the exact decimal digits of the float from the C
// library's conversion of the widened double, then the two roundings and the
// layout done on strings.
std::string increment_digits(std::string digits, int& point) {
  int i = static_cast<int>(digits.size()) - 1;
  while (i >= 0 && digits[i] == '9') digits[i--] = '0';
  // Every digit was a nine and is now a zero. The first becomes 1 and the point moves one place
  // right, so the length stays the same: "999" with point 0 (.999) turns into "100" with point 1
  // (1.00).
  if (i < 0) {
    ++point;
    digits.replace(0, 1, 1, '1');
    return digits;
  }
  ++digits[i];
  return digits;
}

// The layout is chosen by the count of digits, so trailing zeros must be gone before they are
// counted. One digit is always left.
std::string strip_zeros(std::string digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

// The value is held as digits and a point, the number of digits in front of the decimal point:
// 123.456 is "123456" with point 3, and .001234 is "1234" with point -2. Infinity and NaN have no
// digits to split, so callers must pass finite values only.
std::string reference_form(Number value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  // Zero is left out so that -0 prints without a minus sign.
  const bool negative = (bits >> 31) != 0 && value != 0.0f;
  std::string digits;
  int point = 1;
  if (value != 0.0f) {
    char text[256];
    std::snprintf(text, sizeof text, "%.160e", static_cast<double>(value < 0 ? -value : value));
    const std::string all(text);
    const std::size_t e = all.find('e');
    // Drops the decimal point at index 1, leaving 161 digits in a row.
    std::string exact = all.substr(0, 1) + all.substr(2, e - 2);
    point = std::stoi(all.substr(e + 1)) + 1;
    // Every float's expansion ends well inside 160 places.
    if (exact.find_last_not_of('0') >= 150) return "reference too short";
    // Rounding happens twice, half up each time: to 16 digits, then to 7. The order shows in the
    // result: 12345674999999995 first becomes 12345675 and then 1234568, where a single rounding
    // to 7 digits would give 1234567.
    std::string sixteen = exact.substr(0, 16);
    if (exact[16] >= '5') sixteen = increment_digits(sixteen, point);
    digits = strip_zeros(sixteen);
    if (digits.size() > 7) {
      const char eighth = digits[7];
      digits = digits.substr(0, 7);
      if (eighth >= '5') digits = increment_digits(digits, point);
      // A carry can leave new zeros: 99999996 rounds to "1000000", which must shrink to "1".
      digits = strip_zeros(digits);
    }
  } else {
    digits = "0";
  }
  const int n = static_cast<int>(digits.size());
  std::string body;
  // Fixed layout needs at most seven places in front of the point and at most seven behind. For
  // .0000001, n is 1 and point is -6, so seven places fit; .00012345 has n 5 and point -3, needs
  // eight, and goes scientific.
  if (point <= 7 && n - point <= 7) {
    if (point >= n)
      body = digits + std::string(point - n, '0');
    else if (point >= 1)
      body = digits.substr(0, point) + "." + digits.substr(point);
    else
      body = "." + std::string(-point, '0') + digits;
  } else {
    body = digits.substr(0, 1);
    if (n > 1) body += "." + digits.substr(1);
    // Scientific form has one digit in front, hence one less than point. The exponent is padded to
    // two digits, as in E-04.
    const int exponent = point - 1;
    const int magnitude = exponent < 0 ? -exponent : exponent;
    body += std::string("E") + (exponent < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") +
            std::to_string(magnitude);
  }
  return (negative ? "-" : " ") + body + " ";
}

// Counts mismatches and reports the first few, so a fault shows its values
// without flooding the log.
class ReferenceCheck {
 public:
  void check(Number value) {
    ++checked_;
    const std::string expected = reference_form(value);
    const Text actual = format_number(value);
    if (actual == expected) return;
    // Counting goes on after the tenth report, so the tests' closing comparison still shows the
    // full number of mismatches.
    if (++mismatches_ <= 10) {
      ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint32_t>(value) << ": [" << actual
                    << "] against [" << expected << "]";
    }
  }
  void check_bits(std::uint32_t bits) { check(std::bit_cast<Number>(bits)); }
  int mismatches() const { return mismatches_; }
  long checked() const { return checked_; }

 private:
  int mismatches_ = 0;
  long checked_ = 0;
};

// Checks the reference itself against known forms, since the other tests in this suite are only as
// good as it is.
TEST(FormatNumberReference, ReferenceAgreesWithTheDocumentedForms) {
  EXPECT_EQ(reference_form(1234567.5f), " 1234568 ");
  EXPECT_EQ(reference_form(0.00012345f), " 1.2345E-04 ");
  EXPECT_EQ(reference_form(std::numeric_limits<Number>::denorm_min()), " 1.401298E-45 ");
  EXPECT_EQ(reference_form(-0.0f), " 0 ");
}

TEST(FormatNumberReference, RandomBitPatterns) {
  ReferenceCheck check;
  // The fixed seed gives the same patterns on every run, so a failure can be repeated.
  std::mt19937 bits_source(20261223);
  for (int i = 0; i < 400000; ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(bits_source());
    // An exponent field of all ones is infinity or NaN, which the reference cannot lay out.
    if (((bits >> 23) & 0xFF) == 0xFF) continue;
    check.check_bits(bits);
  }
  EXPECT_EQ(check.mismatches(), 0) << "of " << check.checked();
}

TEST(FormatNumberReference, EverySubnormalExponentAndItsNeighbours) {
  ReferenceCheck check;
  // Biased exponent 0 covers the subnormals; stopping before 255 keeps infinity and NaN out.
  for (std::uint32_t biased = 0; biased < 255; ++biased) {
    for (std::uint32_t fraction :
         {0x000001u, 0x000002u, 0x3FFFFFu, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
      check.check_bits((biased << 23) | fraction);
      check.check_bits(0x80000000u | (biased << 23) | fraction);
    }
  }
  EXPECT_EQ(check.mismatches(), 0);
}

// Whole numbers on each side of every power of ten that the fixed layout
// reaches, and the floats on each side of the powers beyond it.
TEST(FormatNumberReference, AroundThePowersOfTen) {
  ReferenceCheck check;
  for (std::uint32_t power = 1; power <= 100000000; power *= 10) {
    // The subtraction is unsigned and would wrap for the powers up to 1000, so those start from 0.
    const std::uint32_t low = power > 2000 ? power - 2000 : 0;
    for (std::uint32_t n = low; n <= power + 2000; ++n) {
      check.check(static_cast<Number>(n));
      // For n = 0 this is -0. Near 100000000 Numbers lie 8 apart, so runs of n repeat the same
      // value.
      check.check(-static_cast<Number>(n));
    }
  }
  // These are the outermost powers that strtof still turns into a finite, nonzero Number.
  for (int exponent = -45; exponent <= 38; ++exponent) {
    const std::string text = "1e" + std::to_string(exponent);
    const Number near = std::strtof(text.c_str(), nullptr);
    std::uint32_t bits = std::bit_cast<std::uint32_t>(near);
    for (std::uint32_t step = 0; step < 64; ++step) {
      check.check_bits(bits + step);
      // Near the smallest powers the bits are a small count, and going below zero would wrap round
      // to NaN patterns.
      if (bits > step) check.check_bits(bits - step);
    }
  }
  EXPECT_EQ(check.mismatches(), 0);
}

// Halves between seven-digit values: 16 digits that end ...5000 at the 8th
// place go up; and the floats just beside them.
TEST(FormatNumberReference, HalvesAtTheEighthDigit) {
  ReferenceCheck check;
  std::mt19937 source(7);
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t seven = 1000000 + source() % 9000000;
    const int exponent = static_cast<int>(source() % 60) - 30;
    // Appending a 5 makes the half: 1234567 with exponent -1 gives "12345675e-1", which is
    // 1234567.5 exactly. Where the half is not a Number, strtof takes the nearest one.
    const std::string text = std::to_string(seven) + "5e" + std::to_string(exponent);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr));
    // The values stay between about 1E-23 and 1E+37, so a step of one bit either way cannot reach
    // zero or infinity.
    check.check_bits(bits - 1);
    check.check_bits(bits);
    check.check_bits(bits + 1);
  }
  EXPECT_EQ(check.mismatches(), 0);
}

}  // namespace
}  // namespace ninthwise
