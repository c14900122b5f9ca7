#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/int_convert.h"

TEST(RoundToInt, HalfAwayFromZeroInExtendedPrecision) {
  constexpr int64_t bad = std::numeric_limits<int64_t>::min();
  const struct { double x; int64_t want; } cases[] = {
      {2.5, 3}, {-2.5, -3}, {-0.5, -1}, {0.49999999999999994, 0}, {1e300, bad}, {-1e300, bad},
      {NAN, bad}, {9.2233720368547758e18, bad}, {9.2233720368547748e18, 9223372036854774784}, {0.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(Round_To_Int(c.x), c.want) << c.x;
}

TEST(IntAbs, LowestValueStays) {
  EXPECT_EQ(Int_Abs(-5), 5);
  EXPECT_EQ(Int_Abs(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
}
