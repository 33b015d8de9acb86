// The display form of a Number: the only conversion of a Number to text, used
// on the screen and in files alike.
//
// The digits come from the float's exact binary value with integer arithmetic
// only, first rounded half up to 16 significant digits, then those rounded
// again to 7 on the 8th alone. Both roundings are kept as the form defines
// them, although no float's expansion has the run of digits that would let the
// first change the outcome of the second. No library conversion is used: this
// is several times faster than formatted output, and exact.
#include "forms/number_form.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "types/bits.hpp"

namespace ninthwise {

namespace {

constexpr std::uint64_t ten_to_15 = 1'000'000'000'000'000;
constexpr std::uint64_t ten_to_16 = 10'000'000'000'000'000;
constexpr std::uint32_t ten_to_6 = 1'000'000;
constexpr std::uint32_t ten_to_7 = 10'000'000;
constexpr int sixteen = 16;
constexpr int seven = 7;

// A float is m times 2 to the e, m below 2 to the 24th, e from -149 to 104.
struct BinaryValue {
  std::uint32_t m;
  int e;
};

// 0.d1...d16 times 10 to the point, as the whole number d1...d16.
struct Decimal {
  std::uint64_t digits;
  int point;
};

// All arithmetic below is on 64-bit words and 32-bit factors and divisors,
// which every target has: the same digits on 32-bit and 64-bit machines.
constexpr std::uint64_t low_half = 0xFFFF'FFFF;

// a times b plus carry, as a low word and the word above it.
struct TwoWords {
  std::uint64_t low;
  std::uint64_t high;
};

constexpr TwoWords multiply_add(std::uint64_t a, std::uint32_t b, std::uint64_t carry) {
  const std::uint64_t below = (a & low_half) * b + (carry & low_half);
  const std::uint64_t above = (a >> 32) * b + (below >> 32) + (carry >> 32);
  return TwoWords{(above << 32) | (below & low_half), above >> 32};
}

// A three-word unsigned integer, enough for m times 5 to the 64th.
struct Triple {
  std::uint64_t word[3];
};

constexpr Triple times(const Triple& n, std::uint32_t factor) {
  Triple product{};
  std::uint64_t carry = 0;
  for (int w = 0; w < 3; ++w) {
    const TwoWords step = multiply_add(n.word[w], factor, carry);
    product.word[w] = step.low;
    carry = step.high;
  }
  return product;
}

constexpr int largest_five_power = 64;

constexpr std::array<Triple, largest_five_power + 1> make_powers_of_five() {
  std::array<Triple, largest_five_power + 1> powers{};
  powers[0] = Triple{{1, 0, 0}};
  for (int i = 1; i <= largest_five_power; ++i) powers[i] = times(powers[i - 1], 5);
  return powers;
}

constexpr auto powers_of_five = make_powers_of_five();

// The whole part of a scaled value and whether the dropped remainder is at
// least one half.
struct Scaled {
  std::uint64_t whole;
  bool half_or_more;
};

// m times 5 to the s times 2 to the k, for the fractional floats (e below 0).
Scaled scale_fraction(std::uint32_t m, int s, int k) {
  const Triple n = times(powers_of_five[s], m);
  if (k >= 0) return Scaled{n.word[0] << k, false};
  const int shift = -k;
  const int index = shift / 64;
  const int bit = shift % 64;
  std::uint64_t whole = n.word[index] >> bit;
  if (bit != 0 && index + 1 < 3) whole |= n.word[index + 1] << (64 - bit);
  const int below = shift - 1;
  const bool half = ((n.word[below / 64] >> (below % 64)) & 1) != 0;
  return Scaled{whole, half};
}

constexpr int largest_small_ten_power = 9;  // the largest below 2 to the 32nd
constexpr std::uint32_t small_powers_of_ten[largest_small_ten_power + 1] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

// A whole float, m times 2 to the e (below 2 to the 128th), in four 32-bit
// words, lowest first.
class WholeValue {
 public:
  WholeValue(std::uint32_t m, int e) {
    const int index = e / 32;
    const int bit = e % 32;
    const std::uint64_t shifted = std::uint64_t{m} << bit;
    word_[index] = static_cast<std::uint32_t>(shifted);
    if (index + 1 < words) word_[index + 1] = static_cast<std::uint32_t>(shifted >> 32);
  }

  // Divides by ten to the power, taking the quotient's whole part.
  void divide_by_ten_to(int power) {
    for (; power > 0; power -= largest_small_ten_power)
      divide_by(small_powers_of_ten[std::min(power, largest_small_ten_power)]);
  }

  // The value, once it fits in 64 bits.
  std::uint64_t low_words() const { return (std::uint64_t{word_[1]} << 32) | word_[0]; }

 private:
  void divide_by(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int w = words - 1; w >= 0; --w) {
      const std::uint64_t current = (remainder << 32) | word_[w];
      word_[w] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
  }

  static constexpr int words = 4;
  std::uint32_t word_[words] = {};
};

// m times 2 to the e times 10 to the s, for the whole floats (e from 0 up).
// Where s is negative the remainder is at least one half exactly when the
// first digit dropped is 5 or more.
Scaled scale_whole(std::uint32_t m, int e, int s) {
  if (s >= 0) {
    // Then the value is below 10 to the 17th, and so is the product.
    std::uint64_t product = std::uint64_t{m} << e;
    for (int i = 0; i < s; ++i) product *= 10;
    return Scaled{product, false};
  }
  WholeValue value(m, e);
  value.divide_by_ten_to(-s - 1);
  const std::uint64_t with_first_dropped = value.low_words();
  return Scaled{with_first_dropped / 10, with_first_dropped % 10 >= 5};
}

Decimal sixteen_digits(BinaryValue v) {
  // floor(log10 of 2 to the b) + 1 from a fixed-point log10(2); it may be one
  // off, which the range test below corrects.
  const int b = v.e + std::bit_width(v.m) - 1;
  int point = ((b * 78913) >> 18) + 1;
  for (;;) {
    const int s = sixteen - point;
    const Scaled scaled = v.e >= 0 ? scale_whole(v.m, v.e, s) : scale_fraction(v.m, s, s + v.e);
    if (scaled.whole >= ten_to_16) {
      ++point;
      continue;
    }
    if (scaled.whole < ten_to_15) {
      --point;
      continue;
    }
    std::uint64_t digits = scaled.whole + (scaled.half_or_more ? 1 : 0);
    if (digits == ten_to_16) {
      digits = ten_to_15;
      ++point;
    }
    return Decimal{digits, point};
  }
}

// Rounds 16 digits to 7 on the 8th alone, then drops trailing zeros.
struct Digits {
  std::uint32_t value;  // d1...dn as a whole number
  int count;            // n
  int point;            // p
};

Digits seven_digits(Decimal d) {
  std::uint32_t value = static_cast<std::uint32_t>(d.digits / 1'000'000'000);
  const std::uint64_t eighth = (d.digits / 100'000'000) % 10;
  int point = d.point;
  if (eighth >= 5) ++value;
  if (value == ten_to_7) {
    value = ten_to_6;
    ++point;
  }
  int count = seven;
  while (value % 10 == 0) {
    value /= 10;
    --count;
  }
  return Digits{value, count, point};
}

// A small output buffer: the longest form is 14 characters.
class Writer {
 public:
  void put(char c) { buffer_[length_++] = c; }
  void put_zeros(int count) {
    for (int i = 0; i < count; ++i) put('0');
  }
  void put_text(const char* text) {
    while (*text != '\0') put(*text++);
  }
  Text text() const { return Text(buffer_, static_cast<std::size_t>(length_)); }

 private:
  char buffer_[16];
  int length_ = 0;
};

// The n digits of a whole number, most significant first.
void digit_chars(std::uint32_t value, int count, char* out) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

void write_layout(const Digits& d, Writer& out) {
  char digits[seven] = {};
  digit_chars(d.value, d.count, digits);
  const int n = d.count;
  const int p = d.point;
  if (p <= seven && n - p <= seven) {
    if (p >= n) {
      for (int i = 0; i < n; ++i) out.put(digits[i]);
      out.put_zeros(p - n);
    } else if (p >= 1) {
      for (int i = 0; i < p; ++i) out.put(digits[i]);
      out.put('.');
      for (int i = p; i < n; ++i) out.put(digits[i]);
    } else {
      out.put('.');
      out.put_zeros(-p);
      for (int i = 0; i < n; ++i) out.put(digits[i]);
    }
    return;
  }
  out.put(digits[0]);
  if (n > 1) {
    out.put('.');
    for (int i = 1; i < n; ++i) out.put(digits[i]);
  }
  const int exponent = p - 1;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  out.put('E');
  out.put(exponent < 0 ? '-' : '+');
  out.put(static_cast<char>('0' + magnitude / 10));
  out.put(static_cast<char>('0' + magnitude % 10));
}

// The fast path: a whole magnitude up to 9999999 is its digits.
void write_whole(std::uint32_t whole, Writer& out) {
  char digits[seven] = {};
  int count = 1;
  for (std::uint32_t rest = whole / 10; rest != 0; rest /= 10) ++count;
  digit_chars(whole, count, digits);
  for (int i = 0; i < count; ++i) out.put(digits[i]);
}

constexpr std::uint32_t sign_bit = 0x8000'0000;
constexpr std::uint32_t exponent_mask = 0xFF;
constexpr std::uint32_t fraction_mask = 0x7F'FFFF;
constexpr std::uint32_t hidden_bit = 0x80'0000;
constexpr std::uint32_t indefinite_fraction = 0x40'0000;  // the quiet bit alone

}  // namespace

Text format_number(Number value) {
  const std::uint32_t bits = bit_pattern<std::uint32_t>(value);
  const bool negative = (bits & sign_bit) != 0;
  const std::uint32_t biased = (bits >> 23) & exponent_mask;
  const std::uint32_t fraction = bits & fraction_mask;
  const bool zero = biased == 0 && fraction == 0;

  Writer out;
  out.put(negative && !zero ? '-' : ' ');
  if (biased == exponent_mask) {
    if (fraction == 0)
      out.put_text("1.#INF");
    else if (negative && fraction == indefinite_fraction)
      out.put_text("1.#IND");
    else
      out.put_text("1.#NAN");
  } else {
    const Number magnitude = negative ? -value : value;
    if (magnitude <= 9999999.0f &&
        magnitude == static_cast<Number>(static_cast<std::uint32_t>(magnitude))) {
      write_whole(static_cast<std::uint32_t>(magnitude), out);
    } else if (biased == 0) {
      write_layout(seven_digits(sixteen_digits(BinaryValue{fraction, -149})), out);
    } else {
      const BinaryValue v{fraction | hidden_bit, static_cast<int>(biased) - 150};
      write_layout(seven_digits(sixteen_digits(v)), out);
    }
  }
  out.put(' ');
  return out.text();
}

}  // namespace ninthwise
