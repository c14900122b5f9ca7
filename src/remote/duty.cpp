#include "remote/duty.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t Max_Code = 0xFF00;  // codes above are marks, not samples
constexpr int32_t Min_Span = 16;      // fewer codes between the extremes is noise, not a signal

bool Valid(int32_t c) { return c >= 0 && c <= Max_Code; }

}  // namespace

double Duty_Cycle(std::span<const int32_t> codes, bool logic) {
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  int32_t rise_at = 128, fall_at = 127;  // logic: high from 128 on
  if (!logic) {
    int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
    for (const int32_t c : codes)
      if (Valid(c)) lo = std::min(lo, c), hi = std::max(hi, c);
    if (lo > hi || hi - lo < Min_Span) return none;
    const int64_t mid2 = int64_t{lo} + hi;  // twice the middle
    const int64_t hyst2 = (int64_t{hi} - lo) / 5;  // twice a tenth of the span
    rise_at = static_cast<int32_t>((mid2 + hyst2) / 2);
    fall_at = static_cast<int32_t>((mid2 - hyst2) / 2);
  }
  enum class State { Unknown, Low, High } state = State::Unknown;
  int64_t first_rise = -1, last_rise = -1, high_since = -1, high_total = 0, high_closed = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    const int32_t c = codes[i];
    if (!logic && !Valid(c)) continue;
    const auto at = static_cast<int64_t>(i);
    if (state != State::High && c >= rise_at) {
      if (state == State::Low) {  // a rising edge
        if (first_rise < 0) first_rise = at;
        last_rise = at;
        high_closed = high_total;  // the high time of the whole periods so far
        high_since = at;
      }
      state = State::High;
    } else if (state != State::Low && c <= fall_at) {
      if (state == State::High && high_since >= 0) high_total += at - high_since;
      high_since = -1;
      state = State::Low;
    }
  }
  if (first_rise < 0 || last_rise <= first_rise) return none;
  return static_cast<double>(high_closed) / static_cast<double>(last_rise - first_rise);
}
