// The numeric types every rule of the game works in.
#pragma once

#include <cstdint>

namespace ninthwise {

// Every numeric variable of the game: IEEE 754 single precision.
using Number = float;

// The Number nearest to a double, rounded now. Where the processor computes
// in a wider format (the x87 unit), a conversion may leave the wider value in
// its register, to be compared or widened again unrounded; a value stored in
// memory has its type's own precision, so the two stores round, first to
// double, then to the Number. Elsewhere they cost a store and a load each.
inline Number reduced_to_number(double value) {
  volatile double wide = value;
  volatile Number stored = static_cast<Number>(wide);
  return stored;
}

// Integer intermediates of the rules: 32-bit two's complement.
using Long = std::int32_t;

}  // namespace ninthwise
