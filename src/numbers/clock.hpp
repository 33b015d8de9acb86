// The time-of-day clock that seeds the generator every turn.
#pragma once

#include "types/number.hpp"

namespace ninthwise {

// The system's local time of day, read in one query.
struct TimeOfDay {
  int hours;       // 0 to 23
  int minutes;     // 0 to 59
  int seconds;     // 0 to 59
  int hundredths;  // 0 to 99
};

// Where the time of day comes from: the host's clock, or a test's.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay time_of_day() = 0;
};

// Seconds since midnight with hundredths, reduced to a Number.
Number clock_seconds(Clock& clock);

}  // namespace ninthwise
