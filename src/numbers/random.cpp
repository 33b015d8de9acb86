// The clock-seeded random-number generator, and the conversions, integer
// arithmetic and comparison that the game's rules are built from.
#include "numbers/random.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "errors/run_time_error.hpp"

namespace ninthwise {

namespace {

constexpr std::uint64_t multiplier = 16598013;  // FD43FD
constexpr std::uint64_t increment = 12820163;   // C39EC3
constexpr double state_range = 16777216.0;      // 2 to the 24th

}  // namespace

void RandomGenerator::seed_random(double x) {
  const std::uint64_t pattern = std::bit_cast<std::uint64_t>(x);
  const std::uint32_t w = static_cast<std::uint32_t>(((pattern >> 32) ^ (pattern >> 48)) & 0xFFFF);
  state_ = (state_ & 0xFF) | (w << 8);
}

Number RandomGenerator::next_random() {
  state_ = static_cast<std::uint32_t>((state_ * multiplier + increment) & state_mask);
  return static_cast<Number>(state_ / state_range);
}

double whole_part(double x) { return std::floor(x); }

Long to_long(double x) {
  // Bounds as doubles: both are exact, and the half-open test leaves no value
  // that would round past the Long range.
  constexpr double lowest = -2147483648.5;
  constexpr double above_highest = 2147483647.5;
  if (!(x >= lowest && x < above_highest)) raise_error(overflow);
  double whole = std::floor(x);
  const double fraction = x - whole;  // exact for every double
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<Long>(whole);
}

Long long_multiply(Long x, Long y) {
  // Unsigned arithmetic wraps by definition; the conversion back is modular.
  return static_cast<Long>(static_cast<std::uint32_t>(x) * static_cast<std::uint32_t>(y));
}

Long long_divide(Long dividend, Long divisor) {
  if (divisor == 0) raise_error(division_by_zero);
  if (dividend == std::numeric_limits<Long>::min() && divisor == -1) raise_error(overflow);
  return dividend / divisor;
}

Long long_remainder(Long dividend, Long divisor) {
  if (divisor == 0) raise_error(division_by_zero);
  if (divisor == -1) return 0;
  return dividend % divisor;
}

bool long_equal(Long x, Long y) { return x == y; }

Comparison compare_numbers(double x, double y) {
  if (x == y) return Comparison::equal;
  if (x > y) return Comparison::greater;
  return Comparison::less;
}

}  // namespace ninthwise
