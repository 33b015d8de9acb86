// The conversions, integer arithmetic and comparison that the game's rules
// are built from.
#pragma once

#include "errors/run_time_error.hpp"
#include "types/number.hpp"

namespace ninthwise {

enum class Comparison { less, equal, greater };

// The largest whole number not above x, still floating.
double whole_part(double x);

// Each run-time error below is reported at the call.

// x to the nearest Long, a tie going to the even one. A value outside the
// Long range, or not a number, is an overflow.
Long to_long(double x, CallSite site = {});

// The low 32 bits of the product; wraps, never fails.
Long long_multiply(Long x, Long y);

// The quotient truncated toward zero. A zero divisor is a division by zero;
// the one quotient that does not fit (the smallest Long by -1) an overflow.
Long long_divide(Long dividend, Long divisor, CallSite site = {});

// dividend - divisor * quotient: 0 or of the dividend's sign. A zero divisor
// is a division by zero; the smallest Long by -1 leaves 0.
Long long_remainder(Long dividend, Long divisor, CallSite site = {});

bool long_equal(Long x, Long y);

// Exact, without tolerance. A not-a-number is unordered: it is reported as
// less, so that neither an equality test nor a greater-than test passes.
Comparison compare_numbers(double x, double y);

}  // namespace ninthwise
