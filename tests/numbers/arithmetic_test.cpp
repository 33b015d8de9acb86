// The conversions, the Long operations and the comparison.
#include "numbers/arithmetic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "errors/run_time_error.hpp"

namespace ninthwise {
namespace {

// Pins two roundings side by side: whole_part goes down to the next lower integer, and to_long
// goes to the nearest one, with ties going to the even neighbour. So -2.5 gives -3 and -2, while
// 2.5 and 3.5 give 2 and 4 as Longs.
TEST(Conversions, WholePartAndToLong) {
  struct Case {
    double x;
    double whole;
    Long nearest;
  };
  // 0.49999999999999994 is the largest double below one half. Adding 0.5 and then flooring would
  // round it up to 1, so the expected 0 rules that shortcut out. The last row is a tie that lands
  // on the even minimum and still fits, although its whole part lies below the Long range.
  const Case cases[] = {
      {2.5, 2, 2},
      {3.5, 3, 4},
      {-2.5, -3, -2},
      {-0.5, -1, 0},
      {-3.5, -4, -4},
      {0.0, 0, 0},
      {198.0, 198, 198},
      {0.49999999999999994, 0, 0},
      {1.5, 1, 2},
      {-1.5, -2, -2},
      {2.5000000001, 2, 3},
      {99.99999, 99, 100},
      {-0.25, -1, 0},
      {1e9 + 0.5, 1e9, 1000000000},
      {2147483647.0, 2147483647.0, 2147483647},
      {2147483647.4, 2147483647.0, 2147483647},
      {-2147483648.5, -2147483649.0, std::numeric_limits<Long>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(whole_part(c.x), c.whole);
    EXPECT_EQ(to_long(c.x), c.nearest);
  }
}

// Answers 0 when the call throws nothing, so an expected error number has to be nonzero to mean
// anything. The plain function pointer accepts only lambdas without captures.
int error_of(void (*call)()) {
  try {
    call();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

TEST(Conversions, ToLongOutsideTheRangeIsOverflow) {
  // The two edges differ because ties go to even: 2147483647.5 rounds up to 2147483648 and is out,
  // but -2147483648.5 still fits, so the lower side begins with the next double beyond it.
  const double outside[] = {2147483647.5,
                            2147483648.0,
                            -2147483648.50000048,
                            1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (const double x : outside) {
    SCOPED_TRACE(x);
    try {
      (void)to_long(x);
      ADD_FAILURE() << "no error";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, overflow);
    }
  }
}

TEST(LongOperations, Table) {
  constexpr Long min = std::numeric_limits<Long>::min();
  constexpr Long max = std::numeric_limits<Long>::max();
  struct Case {
    Long x, y, product, quotient, remainder;
  };
  // Products keep only the low 32 bits: max times 2 is 4294967294, which reads as -2. Quotients
  // are cut toward zero and the remainder takes the sign of x, so -7 by 2 gives -3 and -1.
  const Case cases[] =
      {
          {7, 2, 14, 3, 1},        {-7, 2, -14, -3, -1},     {7, -2, -14, -3, 1},
          {-7, -2, 14, 3, -1},     {189, 10, 1890, 18, 9},   {0, 10, 0, 0, 0},
          {1, 2, 2, 0, 1},         {max, 2, -2, max / 2, 1}, {min, 2, 0, min / 2, 0},
          {min, -1, min, 0, 0},  // the quotient is checked apart: it does not fit
          {65536, 65536, 0, 1, 0}, {max, max, 1, 1, 0},
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " and " << c.y);
    EXPECT_EQ(long_multiply(c.x, c.y), c.product);
    // This quotient would be 2147483648, one more than max, and long_divide throws for it. The
    // remainder is still checked, as 0.
    if (!(c.x == min && c.y == -1)) {
      EXPECT_EQ(long_divide(c.x, c.y), c.quotient);
    }
    EXPECT_EQ(long_remainder(c.x, c.y), c.remainder);
    EXPECT_TRUE(long_equal(c.x, c.x));
    EXPECT_EQ(long_equal(c.x, c.y), c.x == c.y);
  }
}

TEST(LongOperations, FailuresAreRunTimeErrors) {
  EXPECT_EQ(error_of([] { (void)long_divide(5, 0); }), division_by_zero);
  EXPECT_EQ(error_of([] { (void)long_remainder(5, 0); }), division_by_zero);
  EXPECT_EQ(error_of([] { (void)long_divide(0, 0); }), division_by_zero);
  EXPECT_EQ(error_of([] { (void)long_divide(std::numeric_limits<Long>::min(), -1); }), overflow);
}

TEST(Comparisons, ExactWithoutTolerance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y;
    Comparison expected;
  };
  // A NaN on either side answers less, even against itself, so swapping the operands does not
  // always swap the answer.
  const Case cases[] = {
      {1, 1, Comparison::equal},
      {2, 1, Comparison::greater},
      {1, 2, Comparison::less},
      {0.0, -0.0, Comparison::equal},
      {1.0, std::nextafter(1.0, 2.0), Comparison::less},
      {static_cast<double>(1.0000001f), 1.0, Comparison::greater},
      {inf, 1e300, Comparison::greater},
      {-inf, -1e300, Comparison::less},
      {nan, nan, Comparison::less},
      {nan, 1, Comparison::less},
      {1, nan, Comparison::less},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " against " << c.y);
    EXPECT_EQ(compare_numbers(c.x, c.y), c.expected);
  }
}

}  // namespace
}  // namespace ninthwise
