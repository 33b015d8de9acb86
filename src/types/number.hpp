// The numeric types every rule of the game works in.
#pragma once

#include <cstdint>

namespace ninthwise {

// Every numeric variable of the game: IEEE 754 single precision.
using Number = float;

// Integer intermediates of the rules: 32-bit two's complement.
using Long = std::int32_t;

}  // namespace ninthwise
