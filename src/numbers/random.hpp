// The clock-seeded random-number generator.
#pragma once

#include <cstdint>

#include "types/number.hpp"

namespace ninthwise {

// A 24-bit linear congruential generator. Each turn reseeds its upper two
// bytes from the clock, so the low byte left by the previous draw also
// decides the next problem.
class RandomGenerator {
 public:
  static constexpr std::uint32_t start_state = 0x050000;

  explicit RandomGenerator(std::uint32_t state = start_state) : state_(state & state_mask) {}

  // Replaces bits 8 to 23 of the state by a 16-bit fold of the high half of
  // the double's bit pattern; the low half of the pattern plays no part.
  void seed_random(double x);

  // Advances the state and returns it as a fraction of 2 to the 24th: exact,
  // from 0 up to but not including 1.
  Number next_random();

  std::uint32_t state() const { return state_; }

 private:
  static constexpr std::uint32_t state_mask = 0xFFFFFF;
  std::uint32_t state_;
};

}  // namespace ninthwise
