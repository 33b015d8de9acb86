// Seconds since midnight from a clock set by the test.
#include "numbers/clock.hpp"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <bit>
#include <cstdint>
#include <ctime>

namespace ninthwise {
namespace {

// The host's clock reads on past 2038, and a record or a folder entry past
// 2 GiB is read, on 32-bit targets too: the build gives the time and file
// offset types 64 bits wherever the C library's default is 32.
static_assert(sizeof(std::time_t) >= 8, "time_t of 32 bits ends in 2038");
static_assert(sizeof(off_t) >= 8, "off_t of 32 bits stops at 2 GiB");

class FixedClock : public Clock {
 public:
  explicit FixedClock(TimeOfDay time) : time_(time) {}
  TimeOfDay time_of_day() override {
    ++reads_;
    return time_;
  }
  int reads() const { return reads_; }

 private:
  TimeOfDay time_;
  int reads_ = 0;
};

TEST(ClockSeconds, ReducesTheExactQuotientToTheNearestNumber) {
  struct Case {
    TimeOfDay time;
    Number expected;
  };
  const Case cases[] = {
      {{12, 34, 56, 50}, 45296.5f},
      {{23, 59, 59, 99}, 86399.9921875f},
      {{0, 0, 0, 0}, 0.0f},
      {{0, 0, 0, 1}, 0.01f},
      {{0, 0, 1, 0}, 1.0f},
      {{9, 6, 7, 33}, 32767.33f},
      // From 32768 seconds on a Number keeps 1/256: 32768.01 is 2.56 steps
      // above 32768 and goes to the nearest, 3 steps, not down to 2.
      {{9, 6, 8, 1}, 32768.01171875f},
      {{9, 6, 8, 2}, 32768.01953125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time.hours << ":" << c.time.minutes << ":"
                                    << c.time.seconds << "." << c.time.hundredths);
    FixedClock clock(c.time);
    // Widened to double as a turn seeds with it: the Number's own bits, even
    // where the processor divides in a wider format.
    const double seed = static_cast<double>(clock_seconds(clock));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(seed),
              std::bit_cast<std::uint64_t>(static_cast<double>(c.expected)));
    EXPECT_EQ(clock.reads(), 1);
  }
}

}  // namespace
}  // namespace ninthwise
