/*
 * Converts the sums, counter words and peak fields stored in a frame record into display units,
 * without touching the samples. The channel, counter and peak functions depend only on their
 * arguments, and report a missing value as NaN or as a state instead of failing. Spectrum_On_Show
 * also reads the shared spectrum buffers and returns a span into them, so its result must be used
 * before they change.
 */
#include "display/measurements.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/painter_state.h"
#include "display/services.h"
#include "window_state/mfrm.h"

namespace {
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
}  // namespace

Channel_Measurements Measure_Channel(const Frame_Record& r, Channel ch) {
  const bool a1 = ch == Channel::A1;
  const double scale = a1 ? r.A1_Scale() + r.A1_Scale_Micro() * 1e-6 : r.A2_Scale() + r.A2_Scale_Micro() * 1e-6;
  // The 8 divisions cover 65536 codes: at 100000 microvolts per division one code is about 12.2
  // microvolts.
  const double kv = scale * 8 / 65536;  // microvolts per code of the frame
  const int32_t spread = a1 ? r.A1_Spread() : r.A2_Spread();
  const int n = r.Analog_Count();
  // An empty frame would divide by zero below, and a negative spread also means there is nothing
  // to show.
  if (n <= 0 || spread < 0) return {Nan, Nan, Nan};
  const double sum = a1 ? r.A1_Code_Sum() : r.A2_Code_Sum();
  const double sum_sq = a1 ? r.A1_Code_Sum_Sq() : r.A2_Code_Sum_Sq();
  const int32_t zero = a1 ? r.A1_Zero_Level() : r.A2_Zero_Level();
  const double mean = sum / n;
  // Mean of the squares minus the square of the mean: codes 1 and 3 give 10 / 2 - 4 = 1, an rms of
  // one code. The zero level drops out of this, so only Vdc subtracts it.
  double var = sum_sq / n - mean * mean;
  if (var < 0) var = 0;  // rounding of a flat signal
  return {spread * kv, (sum / n - zero) * kv, std::sqrt(var) * kv};
}

Counter_Reading Read_Counter(const Frame_Record& r) {
  Counter_Reading c;
  const uint32_t flags = r.Freq_Meter_Flags();
  c.source = flags & 0x0F;
  const bool bit4 = flags & 0x10, bit5 = flags & 0x20, bit6 = flags & 0x40;
  const uint32_t count = r.Freq_Meter_Count(), ticks = r.Freq_Meter_Ticks();

  if (!bit5 && !bit4 && ticks > 0) {
    c.frequency_state = Counter_State::Valid;
    // The first edge only opens the interval, so count edges span count - 1 periods of 5 ns ticks:
    // 1001 edges in 200000000 ticks are 1000 Hz.
    c.frequency_hz = (static_cast<double>(count) - 1) * 2e8 / ticks;
  } else if (r.Recon_State() == 2) {
    c.frequency_state = Counter_State::Valid;
    c.frequency_hz = r.Recon_Freq_Hz();
    c.ets = true;
  }

  if (bit5 || !bit4) {
    c.period_state = Counter_State::None;
  } else if (ticks == 0xFFFFFFFFu) {
    c.period_state = Counter_State::Overflow;
  } else {
    c.period_state = Counter_State::Valid;
    c.period_ns = ticks * 5.0;  // 5 ns reference ticks
  }

  if (bit6 || !bit4) {
    // The count is gated by bit 6 where the period is gated by bit 5, so one can be valid without
    // the other. The top 16 count values are taken as overflow.
    c.count_state = Counter_State::None;
  } else if (count >= 0xFFFFFFF0u) {
    c.count_state = Counter_State::Overflow;
  } else {
    c.count_state = Counter_State::Valid;
    c.count = count;
  }
  return c;
}

double FFT_Scale_Offset(int32_t fft_scale) {
  // A level of 0 dBV across 50 ohm is 20 mW, hence 13.01 dBm. A scale outside 0..3 adds nothing.
  static constexpr double offsets[4] = {0, 13.0102999566, 11.2493873661, 2.2184874961};
  return fft_scale >= 0 && fft_scale <= 3 ? offsets[fft_scale] : 0;
}

Peak_Reading Read_Spectral_Peak(const Frame_Record& r, Channel ch, int32_t fft_scale) {
  const bool a1 = ch == Channel::A1;
  const bool valid = (a1 ? r.FFT_Peak_Valid_A1() : r.FFT_Peak_Valid_A2()) == 1 && r.Sample_Period_Ps() > 0;
  if (!valid) return {false, Nan, Nan};
  return {true, a1 ? r.FFT_Peak_Freq_A1() : r.FFT_Peak_Freq_A2(),
          (a1 ? r.FFT_Peak_dB_A1() : r.FFT_Peak_dB_A2()) + FFT_Scale_Offset(fft_scale)};
}

Spectrum_View Spectrum_On_Show(const TMFrm& form, const Frame_Record& fr) {
  Spectrum_View v;
  v.a1 = form.Menu_FFT_A1.Checked();
  if (!((v.a1 && fr.FFT_Status_A1() == 1) || (form.Menu_FFT_A2.Checked() && fr.FFT_Status_A2() == 1))) return v;
  v.shown = true;
  v.sums = v.a1 ? std::span<const double>(Spectrum_A1) : std::span<const double>(Spectrum_A2);
  // At least 1, so that dividing by it is possible before any average is counted.
  v.divisor = std::max<double>(v.a1 ? fr.FFT_Avg_Count_A1() : fr.FFT_Avg_Count_A2(), 1.0);
  if (fr.Thread_FFT_Channel() != 0) {
    v.sums = Thread_Spectrum;
    v.divisor = 1;
  }
  // Bounded by both the chosen buffer and the screen buffer, so it must follow the choice of sums:
  // 4096 points give at most 2048 bins.
  v.count = static_cast<int>(std::clamp<int64_t>(fr.FFT_Points() / 2, 0,
                                                 std::min(v.sums.size(), Spectrum_Screen.size())));
  v.bin_hz = Spectrum_Bin_Hz(fr);
  return v;
}
