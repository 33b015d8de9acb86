// The host's local time of day, the clock behind the real terminal.
#pragma once

#include "numbers/clock.hpp"

namespace ninthwise {

// Hours, minutes and seconds of the local time zone, with hundredths from the
// sub-second part of the same reading.
TimeOfDay host_time_of_day();

}  // namespace ninthwise
