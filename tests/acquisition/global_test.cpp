#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "acquisition/global.h"

TEST(Complex, QuotientIsScaledAndDivisionByZeroIsNaN) {
  const Complex q = Complex(1, 2) / Complex(3, -4);  // (1+2i)/(3-4i) = (-5+10i)/25
  EXPECT_DOUBLE_EQ(q.re, -0.2);
  EXPECT_DOUBLE_EQ(q.im, 0.4);
  const Complex big = Complex(1e300, 1e300) / Complex(1e300, 1e300);  // naive |b|^2 overflows
  EXPECT_DOUBLE_EQ(big.re, 1.0);
  EXPECT_DOUBLE_EQ(big.im, 0.0);
  EXPECT_TRUE((Complex(1, 1) / Complex(0, 0)).Is_NaN());
  EXPECT_TRUE((Complex(1, 1) / Complex(NAN, 0)).Is_NaN());
}

TEST(Complex, PolarInterpolationTakesTheShortWayRound) {
  const Complex m = Complex_Polar_Interp({0, 0}, {0, 1}, 0.5);  // phase of a zero is 0
  EXPECT_NEAR(m.Abs(), 0.5, 1e-12);
  EXPECT_NEAR(m.Arg(), std::numbers::pi / 4, 1e-12);
  // From just below +pi to just above -pi: the step is small, not almost a full turn.
  const Complex a{std::cos(3.1), std::sin(3.1)}, b{std::cos(-3.1), std::sin(-3.1)};
  EXPECT_NEAR(std::fabs(Complex_Polar_Interp(a, b, 0.5).Arg()), std::numbers::pi, 1e-9);
}

TEST(RingNextIndex, WalksFromStartAroundTheRing) {
  EXPECT_EQ(Ring_Next_Index(9, 0, 10), 10);
  EXPECT_EQ(Ring_Next_Index(9, 3, 10), 0);
  EXPECT_EQ(Ring_Next_Index(2, 3, 10), 10);
  EXPECT_EQ(Ring_Next_Index(4, 3, 10), 5);
}
