// The display form of a Number: the only conversion of a Number to text, used
// on the screen and in files alike.
#pragma once

#include "types/number.hpp"
#include "types/text.hpp"

namespace ninthwise {

// A sign position ("-" or a space), at most 7 significant digits in a fixed
// or scientific layout, and one trailing space. Depends on the value alone.
Text format_number(Number value);

}  // namespace ninthwise
