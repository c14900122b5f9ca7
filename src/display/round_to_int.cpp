#include <cmath>
#include <limits>

#include "display/format_value.h"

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
