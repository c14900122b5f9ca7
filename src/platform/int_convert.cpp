#include "platform/int_convert.h"

#include <limits>

int64_t Round_To_Int(double X) {
  constexpr int64_t invalid = std::numeric_limits<int64_t>::min();
  if (std::isnan(X)) return invalid;
  // The half is added in extended precision, so 0.49999999999999994 does not round up.
  const long double x = X;
  const long double shifted = x >= 0 ? x + 0.5L : x - 0.5L;
  const long double t = std::trunc(shifted);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (t >= 9223372036854775808.0L || t < -9223372036854775808.0L) return invalid;
  return static_cast<int64_t>(t);
}

int32_t Int_Abs(int32_t N) {
  return N < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(N)) : N;
}

int64_t Trunc_Saturate(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a double; anything at or beyond it does not fit.
  constexpr double limit = 9223372036854775808.0;
  if (value >= limit) return INT64_MAX;
  if (value <= -limit) return INT64_MIN;
  return static_cast<int64_t>(value);
}

int64_t Trunc_Or(double x, int64_t otherwise) {
  if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return otherwise;
  return static_cast<int64_t>(x);
}
