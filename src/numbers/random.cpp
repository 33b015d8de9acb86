// The clock-seeded random-number generator.
#include "numbers/random.hpp"

#include "types/bits.hpp"

namespace ninthwise {

namespace {

// Keeps one 24-bit state that seeding partly overwrites and each draw advances, so a seed affects
// only the draws after it.
constexpr std::uint64_t multiplier = 16598013;  // FD43FD
constexpr std::uint64_t increment = 12820163;   // C39EC3
constexpr double state_range = 16777216.0;      // 2 to the 24th

}  // namespace

void RandomGenerator::seed_random(double x) {
  const std::uint64_t pattern = bit_pattern<std::uint64_t>(x);
  // Seeding with 1.0 gives w = 0x3FF0, turning state 0x050000 into 0x3FF000.
  const std::uint32_t w = static_cast<std::uint32_t>(((pattern >> 32) ^ (pattern >> 48)) & 0xFFFF);
  state_ = (state_ & 0xFF) | (w << 8);
}

Number RandomGenerator::next_random() {
  // From 0x050000 the state becomes 0xB49EC3, returned as about 0.7055.
  state_ = static_cast<std::uint32_t>((state_ * multiplier + increment) & state_mask);
  return static_cast<Number>(state_ / state_range);
}

}  // namespace ninthwise
