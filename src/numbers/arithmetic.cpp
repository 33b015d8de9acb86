// The conversions, integer arithmetic and comparison of the game's rules.
#include "numbers/arithmetic.hpp"

#include <cmath>
#include <limits>

#include "errors/run_time_error.hpp"

namespace ninthwise {

double whole_part(double x) { return std::floor(x); }

Long to_long(double x, CallSite site) {
  // Bounds as doubles: both are exact, and the half-open test leaves no value
  // that would round past the Long range.
  constexpr double lowest = -2147483648.5;
  constexpr double above_highest = 2147483647.5;
  if (!(x >= lowest && x < above_highest)) raise_error(overflow, site);
  double whole = std::floor(x);
  const double fraction = x - whole;  // exact for every double
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<Long>(whole);
}

Long long_multiply(Long x, Long y) {
  // Unsigned arithmetic wraps by definition; the conversion back is modular.
  return static_cast<Long>(static_cast<std::uint32_t>(x) * static_cast<std::uint32_t>(y));
}

Long long_divide(Long dividend, Long divisor, CallSite site) {
  if (divisor == 0) raise_error(division_by_zero, site);
  if (dividend == std::numeric_limits<Long>::min() && divisor == -1) raise_error(overflow, site);
  return dividend / divisor;
}

Long long_remainder(Long dividend, Long divisor, CallSite site) {
  if (divisor == 0) raise_error(division_by_zero, site);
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
