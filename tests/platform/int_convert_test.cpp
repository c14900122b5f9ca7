/*
 * Pins how doubles become 64-bit integers at the awkward inputs: halves, NaN, infinities and the
 * ends of the int64 range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/int_convert.h"

// Adding 0.5 in double precision would lift 0.49999999999999994 to 1; the expected 0 rules that
// out. NaN and values from 2^63 up give the lowest int64.
TEST(RoundToInt, HalfAwayFromZeroInExtendedPrecision) {
  constexpr int64_t bad = std::numeric_limits<int64_t>::min();
  const struct { double x; int64_t want; } cases[] = {
      {2.5, 3}, {-2.5, -3}, {-0.5, -1}, {0.49999999999999994, 0}, {1e300, bad}, {-1e300, bad},
      {NAN, bad}, {9.2233720368547758e18, bad}, {9.2233720368547748e18, 9223372036854774784}, {0.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(Round_To_Int(c.x), c.want) << c.x;
}

TEST(IntAbs, LowestValueStays) {
  EXPECT_EQ(Int_Abs(-5), 5);
  // +2147483648 does not fit in int32, so the lowest value comes back unchanged.
  EXPECT_EQ(Int_Abs(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
}

TEST(Truncations, NaNAndRangeEndsNeverReachACast) {
  constexpr int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
  const struct { double x; int64_t saturate, or_7; } cases[] = {
      {2.9, 2, 2},           {-2.9, -2, -2},      {NAN, 0, 7},         {INFINITY, hi, 7},
      {-INFINITY, lo, 7},    {9.3e18, hi, 7},     {-9.3e18, lo, 7},
      {-9.2233720368547758e18, lo, 7},  // -2^63 fits a saturation, but is no truncation's result
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trunc_Saturate(c.x), c.saturate) << c.x;
    EXPECT_EQ(Trunc_Or(c.x, 7), c.or_7) << c.x;
  }
  EXPECT_EQ(Round_Clamp(2.5, 0, 10, -1), 3);
  EXPECT_EQ(Round_Clamp(-2.5, -10, 10, 99), -3);
  // The last argument answers NaN only; 1e300 takes the upper bound 10.
  EXPECT_EQ(Round_Clamp(NAN, 0, 10, 99), 99);
  EXPECT_EQ(Round_Clamp(1e300, 0, 10, 99), 10);
}
