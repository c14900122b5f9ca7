#include "acquisition/rs232.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/int_convert.h"

std::array<Decoded_Byte, Decoded_Max> Decoded_Rxd, Decoded_Txd;
int32_t Decoded_Rxd_Count = 0, Decoded_Txd_Count = 0;

namespace {

enum class Level { None, Logic_0, Logic_1, Edge };

class Line {
 public:
  Line(std::span<const int32_t> mn, std::span<const int32_t> mx, double low, double high,
       bool inverted)
      : min_(mn), max_(mx), low_(low), high_(high), inverted_(inverted) {}

  // The level at sample k, given the level before it (kept where the sample is ambiguous).
  Level At(int64_t k, Level before) const {
    const double mn = min_[k], mx = max_[k];
    if (mn >= high_ && mx >= low_) return Logic(true);
    if (mx < low_) return Logic(false);
    if (mn < low_ && mx >= high_) return Level::Edge;
    return before;
  }
  // The bit read at sample k: raw high when the pair's middle reaches the thresholds' middle.
  uint32_t Bit(int64_t k) const {
    const bool raw_high = static_cast<double>(min_[k]) + max_[k] >= low_ + high_;
    return raw_high != inverted_ ? 1 : 0;
  }

 private:
  Level Logic(bool raw_high) const { return raw_high != inverted_ ? Level::Logic_1 : Level::Logic_0; }

  std::span<const int32_t> min_, max_;
  double low_, high_;
  bool inverted_;
};

}  // namespace

void Decode_RS232(std::span<const int32_t> min_trace, std::span<const int32_t> max_trace, int n,
                  int64_t period_ps, double low, double high, bool inverted, bool msb_first,
                  int32_t baud, int32_t data_bits, int32_t parity, int32_t stop_bits,
                  std::span<Decoded_Byte> records, int32_t& count) {
  count = 0;
  const int64_t samples = std::clamp<int64_t>(
      n, 0, static_cast<int64_t>(std::min({min_trace.size(), max_trace.size(), size_t{INT32_MAX}})));
  if (period_ps <= 0 || samples == 0 || baud <= 0) return;
  if (data_bits < 2 || data_bits > 32 || parity < Parity_None || parity > Parity_Ignore ||
      stop_bits < 1 || stop_bits > 2)
    return;
  const double b = (1e12 / static_cast<double>(period_ps)) / baud;  // samples per bit
  if (!(b >= 4)) return;
  const int64_t max_records = std::min<int64_t>(Decoded_Max, static_cast<int64_t>(records.size()));
  const Line line(min_trace, max_trace, low, high, inverted);
  // Sample positions within a frame: start + the rounded offset t (in samples).
  auto at = [](int64_t start, double t) { return start + Round_To_Int(t); };

  int64_t p = 0;  // where the search for the next start bit begins
  while (count < max_records) {
    // A start bit: logic 1 followed by logic 0 (it began before that sample) or by an edge
    // (it begins there).
    Level level = Level::None;
    int64_t start = -1;
    for (; p < samples; ++p) {
      const Level now = line.At(p, level);
      if (level == Level::Logic_1 && (now == Level::Logic_0 || now == Level::Edge)) {
        start = now == Level::Logic_0 ? p - 1 : p;
        break;
      }
      level = now;
    }
    if (start < 0) return;
    // The line fell somewhere after `start` and at the latest one sample later. A start bit
    // is still low half a bit after the latest moment it can have fallen; a glitch shorter
    // than half a bit is over by then, wherever between the two samples it began.
    const int64_t check = start + 1 + static_cast<int64_t>(std::ceil(b / 2));
    if (check >= samples) return;
    if (line.Bit(check) == 1) {  // a glitch, not a start bit: look on from there
      p = check;
      continue;
    }
    double t = b / 2;  // the bits are read at their middles, counted from `start`

    // Any bit past the samples cuts the frame, which is not kept; that ends the decoding.
    uint32_t lsb_first = 0, msb_first_word = 0, flags = 0;
    int ones = 0;
    for (int k = 0; k < data_bits; ++k) {
      t += b;
      const int64_t s = at(start, t);
      if (s >= samples) return;
      if (line.Bit(s)) {
        lsb_first |= uint32_t{1} << k;
        msb_first_word |= uint32_t{1} << (data_bits - 1 - k);
        ++ones;
      }
    }
    if (parity != Parity_None) {
      t += b;
      const int64_t s = at(start, t);
      if (s >= samples) return;
      const uint32_t expected = static_cast<uint32_t>(ones + (parity == Parity_Odd ? 1 : 0)) & 1;
      if (parity != Parity_Ignore && line.Bit(s) != expected) flags |= Decoded_Parity_Error;
    }
    for (int k = 0; k < stop_bits; ++k) {
      t += b;
      const int64_t s = at(start, t);
      if (s >= samples) return;
      if (line.Bit(s) == 0) flags |= Decoded_Framing_Error;
    }
    t += b / 2;
    const int64_t end = at(start, t);
    if (end >= samples) return;
    records[static_cast<size_t>(count++)] = {flags, msb_first ? msb_first_word : lsb_first,
                                             static_cast<int32_t>(start), static_cast<int32_t>(end)};
    p = at(start, t - 0.7 * b);  // a little before the middle of the last stop bit
  }
}
