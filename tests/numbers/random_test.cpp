// The generator and its seeding.
#include "numbers/random.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "numbers/arithmetic.hpp"

namespace ninthwise {
namespace {

// The whole part of a draw as the turns take it: the product formed in double.
double draw_whole(RandomGenerator& generator) {
  return whole_part(static_cast<double>(generator.next_random()) * 100.0);
}

// The product as a single-precision multiplication gives it: stored, so that
// it is rounded to a Number even where the processor multiplies in a wider
// format.
Number single_precision_product(Number value) {
  volatile Number product = value * 100.0f;
  return product;
}

struct DrawCase {
  const char* name;
  std::uint32_t start;
  double seed;  // negative: no seeding
  std::uint32_t seeded_state;
  std::vector<std::uint32_t> states;
  std::vector<double> wholes;  // empty: not checked
};

TEST(RandomGenerator, DrawsFollowTheKnownSequences) {
  const DrawCase cases[] = {
      {"start state, no seed",
       RandomGenerator::start_state,
       -1,
       RandomGenerator::start_state,
       {11837123, 8949370, 9722709},
       {70, 53, 57}},
      {"12:34:56.50 at the first turn",
       RandomGenerator::start_state,
       45296.5,
       6223360,
       {16694467, 10630266, 6252885, 10548932},
       {99, 63, 37, 62}},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    RandomGenerator generator(c.start);
    if (c.seed >= 0) generator.seed_random(c.seed);
    EXPECT_EQ(generator.state(), c.seeded_state);
    for (std::size_t i = 0; i < c.states.size(); ++i) {
      RandomGenerator copy = generator;
      const Number value = generator.next_random();
      EXPECT_EQ(generator.state(), c.states[i]) << "draw " << i;
      EXPECT_EQ(value, static_cast<Number>(c.states[i] / 16777216.0)) << "draw " << i;
      if (!c.wholes.empty()) {
        EXPECT_EQ(draw_whole(copy), c.wholes[i]) << "draw " << i;
      }
    }
  }
}

TEST(RandomGenerator, StartValuesAreExact) {
  RandomGenerator generator;
  EXPECT_EQ(generator.state(), 327680u);
  EXPECT_EQ(generator.next_random(), 0.7055475115776062f);
  EXPECT_EQ(generator.next_random(), 0.5334240198135376f);
  EXPECT_EQ(generator.next_random(), 0.5795186161994934f);
}

struct SeedCase {
  const char* name;
  double seed;
  std::uint32_t before;
  std::uint32_t after;
};

TEST(RandomGenerator, SeedingReplacesTheMiddleBytesOnly) {
  const SeedCase cases[] = {
      // 40E61E1000000000: w = 40E6 xor 1E10 = 5EF6.
      {"45296.5, low byte kept", 45296.5, 0xABCDEF, 0x5EF6EF},
      {"midnight keeps only the low byte", 0.0, 0xABCDEF, 0x0000EF},
      {"negative zero folds its sign bit", -0.0, 0x000012, 0x800012},
      {"the low word of the pattern plays no part",
       std::bit_cast<double>(std::uint64_t{0x40E61E10FFFFFFFF}), 0x000000, 0x5EF600},
      // 40F517FFE0000000: w = 40F5 xor 17FF = 570A.
      {"23:59:59.99 as a Number", static_cast<double>(86399.9921875f), 0x000001, 0x570A01},
  };
  for (const SeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    RandomGenerator generator(c.before);
    generator.seed_random(c.seed);
    EXPECT_EQ(generator.state(), c.after);
  }
}

TEST(RandomGenerator, SameSeedDiffersByTheLowByteLeftBehind) {
  RandomGenerator first(0x000000);
  RandomGenerator second(0x000001);
  first.seed_random(45296.5);
  second.seed_random(45296.5);
  EXPECT_NE(first.next_random(), second.next_random());
}

TEST(RandomGenerator, ConstructorKeepsTwentyFourBits) {
  EXPECT_EQ(RandomGenerator(0xFF123456).state(), 0x123456u);
}

// The state before k, so that a test can make the generator land on k.
std::uint32_t state_before(std::uint32_t k) {
  // 16598013 is odd, so it has an inverse modulo 2 to the 24th (Newton's step
  // doubles the correct low bits each time).
  std::uint32_t inverse = 16598013;
  for (int i = 0; i < 5; ++i) inverse *= 2 - 16598013 * inverse;
  return ((k - 12820163u) * inverse) & 0xFFFFFF;
}

TEST(RandomGenerator, ProductIsNotReducedBeforeTheWholePart) {
  RandomGenerator generator(state_before(3187671));
  const Number value = generator.next_random();
  ASSERT_EQ(generator.state(), 3187671u);
  const double product = static_cast<double>(value) * 100.0;
  EXPECT_NEAR(product, 18.99999976158142, 1e-12);
  EXPECT_EQ(whole_part(product), 18.0);
  // What a single-precision product would have given.
  EXPECT_EQ(whole_part(static_cast<double>(single_precision_product(value))), 19.0);
}

// The period is the full 2 to the 24th, so walking the generator visits every
// state once; each state's whole part is checked against integer arithmetic.
TEST(RandomGenerator, EveryStateGivesItsWholePartAndThirtySevenDifferInSingle) {
  constexpr std::uint32_t states = 1u << 24;
  std::vector<bool> seen(states, false);
  RandomGenerator generator;
  int single_differs = 0;
  int bad_whole = 0;
  int zero_value_not_zero_state = 0;
  for (std::uint32_t i = 0; i < states; ++i) {
    const Number value = generator.next_random();
    const std::uint32_t k = generator.state();
    seen[k] = true;
    const double whole = whole_part(static_cast<double>(value) * 100.0);
    if (whole != static_cast<double>((std::uint64_t{k} * 100) >> 24)) ++bad_whole;
    if (whole_part(static_cast<double>(single_precision_product(value))) != whole) ++single_differs;
    if ((value == 0.0f) != (k == 0)) ++zero_value_not_zero_state;
  }
  EXPECT_EQ(bad_whole, 0);
  EXPECT_EQ(single_differs, 37);
  EXPECT_EQ(zero_value_not_zero_state, 0);
  EXPECT_EQ(generator.state(), RandomGenerator::start_state);
  std::uint32_t unseen = 0;
  for (std::uint32_t k = 0; k < states; ++k) unseen += seen[k] ? 0 : 1;
  EXPECT_EQ(unseen, 0u);
}

}  // namespace
}  // namespace ninthwise
