// The host's local time of day, the clock behind the real terminal.
#include "numbers/host_clock.hpp"

#include <time.h>

namespace ninthwise {

TimeOfDay host_time_of_day() {
  // One reading gives both the whole seconds and their fraction, so the two
  // can never straddle a change of second.
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) now = timespec{};
  tm local{};
  const time_t seconds = now.tv_sec;
  if (localtime_r(&seconds, &local) == nullptr) return TimeOfDay{0, 0, 0, 0};
  // A leap second reads as 60; the time of day never goes past 59.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return TimeOfDay{local.tm_hour, local.tm_min, second, static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace ninthwise
