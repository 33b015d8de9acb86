// Seconds since midnight from one reading of a clock.
#include "numbers/clock.hpp"

namespace ninthwise {

Number clock_seconds(Clock& clock) {
  const TimeOfDay now = clock.time_of_day();
  const long hundredths =
      ((now.hours * 60L + now.minutes) * 60L + now.seconds) * 100L + now.hundredths;
  // The quotient is formed in double, then reduced. Rounding twice cannot move
  // it off the Number nearest the exact quotient: n/100 that is not exact in
  // double lies far further from a float midpoint than a double's rounding.
  return reduced_to_number(static_cast<double>(hundredths) / 100.0);
}

}  // namespace ninthwise
