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

#include <array>
#include <bit>
#include <cstdint>

#include "types/bits.hpp"

namespace ninthwise {

namespace {

__extension__ typedef unsigned __int128 Wide;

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

// A three-word unsigned integer, enough for m times 5 to the 64th.
struct Triple {
  std::uint64_t word[3];
};

constexpr int largest_five_power = 64;
constexpr int largest_ten_power = 26;

constexpr std::array<Triple, largest_five_power + 1> make_powers_of_five() {
  std::array<Triple, largest_five_power + 1> powers{};
  powers[0] = Triple{{1, 0, 0}};
  for (int i = 1; i <= largest_five_power; ++i) {
    Wide carry = 0;
    for (int w = 0; w < 3; ++w) {
      const Wide product = static_cast<Wide>(powers[i - 1].word[w]) * 5 + carry;
      powers[i].word[w] = static_cast<std::uint64_t>(product);
      carry = product >> 64;
    }
  }
  return powers;
}

constexpr std::array<Wide, largest_ten_power + 1> make_powers_of_ten() {
  std::array<Wide, largest_ten_power + 1> powers{};
  powers[0] = 1;
  for (int i = 1; i <= largest_ten_power; ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}

constexpr auto powers_of_five = make_powers_of_five();
constexpr auto powers_of_ten = make_powers_of_ten();

// The whole part of a scaled value and whether the dropped remainder is at
// least one half.
struct Scaled {
  std::uint64_t whole;
  bool half_or_more;
};

// m times 5 to the s times 2 to the k, for the fractional floats (e below 0).
Scaled scale_fraction(std::uint32_t m, int s, int k) {
  const Triple& five = powers_of_five[s];
  Triple n{};
  Wide carry = 0;
  for (int w = 0; w < 3; ++w) {
    const Wide product = static_cast<Wide>(five.word[w]) * m + carry;
    n.word[w] = static_cast<std::uint64_t>(product);
    carry = product >> 64;
  }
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

// m times 2 to the e times 10 to the s, for the whole floats (e from 0 up).
Scaled scale_whole(std::uint32_t m, int e, int s) {
  const Wide value = static_cast<Wide>(m) << e;
  if (s >= 0) return Scaled{static_cast<std::uint64_t>(value * powers_of_ten[s]), false};
  const Wide divisor = powers_of_ten[-s];
  const Wide quotient = value / divisor;
  const Wide remainder = value - quotient * divisor;
  return Scaled{static_cast<std::uint64_t>(quotient), remainder * 2 >= divisor};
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
  char digits[seven];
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
  char digits[seven];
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
