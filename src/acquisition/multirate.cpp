#include "acquisition/multirate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/int_convert.h"

const std::array<double, Multi_Rate_Count> Multi_Rate_Fs = {200000000, 194444444.44444445,
                                                            187096774.19354838, 181250000};
const std::array<double, Multi_Rate_Count> Multi_Rate_Period_s = {
    5e-9, 5.1428571428571425e-9, 5.344827586206897e-9, 5.517241379310345e-9};

namespace {

constexpr int Max_Record = Sample_Arrays::Length / Multi_Rate_Records;  // N of the longest frame
constexpr int Max_Log2 = std::bit_width(static_cast<unsigned>(Max_Record)) - 1;
constexpr int Phase_Bins = 40000;  // one period plus the smoothing's wrap-around copies

int64_t Pos_Mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

// The frame's channel groups (trailer byte 32): A1, A2, D1+D2, D3+D4.
bool Present(uint8_t mask, int channel_index) {
  static constexpr uint8_t bit[Channel_Count] = {1, 2, 4, 4, 8, 8};
  return channel_index >= 0 && channel_index < Channel_Count && (mask & bit[channel_index]);
}

// Candidate frequency of a rate at fold m: the alias folded m times about half the rate.
double Candidate(int k, int m, double f) {
  return (m % 2 == 0 ? m / 2 + f : (m + 1) / 2 - f) * Multi_Rate_Fs[k];
}

}  // namespace

Recon_Agreement Recon_Frequency_Agreement(const std::array<double, Multi_Rate_Count>& f,
                                          const std::array<bool, Multi_Rate_Count>& valid) {
  Recon_Agreement best;
  for (int m = 0; m <= 8; ++m) {
    // x[0..3]: the rates at fold m, x[4..7]: at fold m + 1.
    double x[8];
    for (int k = 0; k < Multi_Rate_Count; ++k) {
      x[k] = Candidate(k, m, f[k]);
      x[k + 4] = Candidate(k, m + 1, f[k]);
    }
    // Only this fold's matches name folds: a rate that matched at a fold that did not agree
    // must not keep that fold and be unfolded at a frequency nobody confirmed.
    Recon_Agreement here;
    double sum = 0;
    bool hit = false;
    for (int a = 0; a < 7; ++a)
      for (int b = a + 1; b < 8; ++b) {
        const int rate_a = a % 4, rate_b = b % 4;
        if (!(x[b] >= 1e-20) || !valid[rate_a] || !valid[rate_b]) continue;
        const double ratio = x[a] / x[b];
        if (!(ratio > 0.9995 && ratio < 1.0005)) continue;
        sum += x[a] + x[b];
        here.Fold[rate_a] = a < 4 ? m + 1 : m + 2;
        here.Fold[rate_b] = b < 4 ? m + 1 : m + 2;
        ++here.Matches;
        if (a < 4) hit = true;
      }
    if (here.Matches >= 3 && hit) {
      here.Freq_Hz = sum / (2 * here.Matches);
      return here;
    }
    if (here.Matches > best.Matches) best = here;
  }
  best.Freq_Hz = 0;
  return best;
}

void Multi_Rate_State::Allocate() {
  if (!work_.empty()) return;
  work_.assign(size_t{1} << Max_Log2, Complex{});
  rates_.reserve(Multi_Rate_Count);
  for (int k = 0; k < Multi_Rate_Count; ++k) rates_.emplace_back(Max_Log2);
  hits_.assign(Phase_Bins, 0);
  acc_.assign(Channel_Count, std::vector<int64_t>(Phase_Bins, 0));
}

void Multi_Rate_Reconstruct(Multi_Rate_State& state, const Multi_Rate_Settings& settings,
                            std::span<uint8_t, Trailer_Size> trailer, int N, Sample_Arrays& raw,
                            Frame_Record& info, std::span<double> thread_spectrum,
                            const std::function<void()>& between_transforms) {
  // The statistics describe this frame only.
  info.Set_Recon_State(1);
  info.Set_Thread_FFT_Channel(0);
  info.Set_Recon_Freq_Hz(0);
  info.Set_Recon_Period(0);
  info.Set_Recon_Fill_Pct(0);
  info.Set_Recon_Smooth(0);
  info.Set_Recon_Matches(0);
  info.Set_Recon_Min_Hits(0);
  info.Set_Recon_Max_Hits(0);
  for (int k = 1; k <= Multi_Rate_Count; ++k) {
    info.Set_Rate_Freq(k, 0);
    info.Set_Rate_Sync_Periods(k, 0);
    info.Set_Rate_Sync_Samples(k, 0);
    info.Set_Rate_Valid(k, 0);
    info.Set_Rate_Fold(k, 0);
  }

  const uint8_t mask = trailer[32];
  const int trigger_source = trailer[1] & 7;  // channel index 0..5 (A1, A2, D1..D4)
  // Averaging depth and the channel to transform.
  const int ave = std::clamp(settings.FFT_Ave, 0, 29);
  const int depth = settings.FFT_Ave_On ? 1 << (ave + 1) : 1;
  int channel = 0;  // channel number 1..6
  if (settings.Menu_FFT_A1 && Present(mask, 0)) {
    channel = 1;
  } else if (settings.Menu_FFT_A2 && Present(mask, 1)) {
    channel = 2;
  } else {
    state.restart_ = true;
    if (Present(mask, trigger_source)) {
      channel = trigger_source + 1;
    } else {
      for (int c = 0; c < Channel_Count && channel == 0; ++c)
        if (Present(mask, c)) channel = c + 1;
    }
  }
  if (channel == 0 || N < 2 || N > Max_Record) return;
  if (N != state.last_n_ || channel != state.last_channel_) state.restart_ = true;
  const double scale = channel == 1   ? info.A1_Scale() + info.A1_Scale_Micro() * 1e-6
                       : channel == 2 ? info.A2_Scale() + info.A2_Scale_Micro() * 1e-6
                                      : 1e6;
  state.Allocate();

  // The four spectra, each averaged in its own state; peaks from the current spectra.
  const int L = std::bit_width(static_cast<unsigned>(N)) - 1;
  const int M = 1 << L, half = M / 2;
  const Channel ch = static_cast<Channel>(channel - 1);
  std::array<FFT_Peak, Multi_Rate_Count> peak;
  for (int k = 0; k < Multi_Rate_Count; ++k) {
    FFT_Average& avg = state.rates_[k];
    const auto record = std::span<const int32_t>(raw[ch]).subspan(static_cast<size_t>(k) * N, N);
    peak[k] = FFT_Power_Spectrum(L, FFT_Win_Flat_Top, scale, record, N, -1, !state.restart_, depth,
                                 avg.Sum, avg.Counter, avg.Ring, avg.Ring_Index, state.work_, true);
    if (k < Multi_Rate_Count - 1 && between_transforms) between_transforms();
  }

  // The merged spectrum: bin j (j x 200 MHz / M) is read from each rate at its own alias of j,
  // and the smallest reading wins, so a line that is an alias in some rate but not in all is
  // dropped. A rate whose alias lies within 8 bins of 0 or of half its rate hands over to the
  // rate before it (rate 1 to rate 4).
  const int64_t merged = std::min<int64_t>(int64_t{5} * M, static_cast<int64_t>(thread_spectrum.size()));
  for (int64_t j = 0; j < merged; ++j) {
    double p[Multi_Rate_Count];
    bool near_edge[Multi_Rate_Count];
    for (int k = 0; k < Multi_Rate_Count; ++k) {
      int64_t b = Round_To_Int(static_cast<double>(j) * 200e6 * Multi_Rate_Period_s[k]) & (M - 1);
      if (b > half) b = M - b;
      near_edge[k] = b % half < 8;
      // Half the rate itself is no bin of the power spectrum: its neighbour stands in.
      b = std::min<int64_t>(b, half - 1);
      const FFT_Average& avg = state.rates_[k];
      p[k] = avg.Counter > 0 ? avg.Sum[static_cast<size_t>(b)] / avg.Counter : 0;
    }
    const double q1 = near_edge[0] ? p[3] : p[0];
    const double q2 = near_edge[1] ? q1 : p[1];
    const double q3 = near_edge[2] ? q2 : p[2];
    const double q4 = near_edge[3] ? q3 : p[3];
    thread_spectrum[static_cast<size_t>(j)] = std::min(std::min(q1, q2), std::min(q3, q4));
  }

  // Rates whose peak lies clear of 0 and of half the rate, and no more than 12 dB below the
  // rates' mean level, take part.
  std::array<bool, Multi_Rate_Count> valid;
  std::array<double, Multi_Rate_Count> f;
  double level_sum = 0;
  for (int k = 0; k < Multi_Rate_Count; ++k) {
    f[k] = peak[k].Frequency;
    valid[k] = peak[k].Valid && f[k] >= 0.001 && f[k] <= 0.499;
    level_sum += peak[k].Level;
  }
  const int64_t mean_level = Trunc_Or(level_sum / 4, 0);
  for (int k = 0; k < Multi_Rate_Count; ++k)
    if (peak[k].Level < static_cast<double>(mean_level) - 12) valid[k] = false;

  const Recon_Agreement agreement = Recon_Frequency_Agreement(f, valid);
  for (int k = 0; k < Multi_Rate_Count; ++k)
    if (agreement.Fold[k] == 0) valid[k] = false;
  const double freq = agreement.Freq_Hz;
  info.Set_Recon_Freq_Hz(freq);
  info.Set_Recon_Matches(agreement.Matches);

  // The spectrum fields.
  state.last_n_ = N;
  state.last_channel_ = channel;
  state.restart_ = false;
  info.Set_FFT_Points(10 * M);
  info.Set_FFT_Window_Used(FFT_Win_Flat_Top);
  if (channel <= 2) {
    int first_valid = Multi_Rate_Count - 1;
    for (int k = 0; k < Multi_Rate_Count - 1; ++k)
      if (valid[k]) {
        first_valid = k;
        break;
      }
    const uint8_t peak_valid = agreement.Matches >= 3 ? 1 : 0;
    if (channel == 1) {
      info.Set_FFT_Avg_Count_A1(state.rates_[0].Counter);
      info.Set_FFT_Peak_Valid_A1(peak_valid);
      info.Set_FFT_Peak_Freq_A1(freq);
      info.Set_FFT_Peak_dB_A1(peak[first_valid].Level);
    } else {
      info.Set_FFT_Avg_Count_A2(state.rates_[0].Counter);
      info.Set_FFT_Peak_Valid_A2(peak_valid);
      info.Set_FFT_Peak_Freq_A2(freq);
      info.Set_FFT_Peak_dB_A2(peak[first_valid].Level);
    }
    info.Set_Thread_FFT_Channel(channel);
  }

  // Each rate unfolded: its frequency in cycles per sample, and the phase of the alias turned
  // back for a mirrored fold.
  std::array<double, Multi_Rate_Count> u, phase;
  for (int k = 0; k < Multi_Rate_Count; ++k) {
    const int F = std::max(agreement.Fold[k] - 1, 0);
    u[k] = F % 2 == 0 ? F / 2 + f[k] : (F + 1) / 2 - f[k];
    phase[k] = F % 2 == 0 ? peak[k].Phase : -peak[k].Phase;
    info.Set_Rate_Freq(k + 1, u[k] * Multi_Rate_Fs[k]);
    info.Set_Rate_Fold(k + 1, agreement.Fold[k]);
  }

  // Rates on which the signal is synchronous: n periods span c whole samples (n <= 31). Such a
  // rate puts its samples into few phase bins; one of them (two for a digital trigger source)
  // is dropped: the first whose c is below that of every later rate.
  constexpr int No_Sync = 65535;
  std::array<int, Multi_Rate_Count> sync_samples;
  sync_samples.fill(No_Sync);
  for (int k = 0; k < Multi_Rate_Count; ++k) {
    if (!valid[k] || !(u[k] > 0)) continue;
    for (int n = 1; n <= 31; ++n) {
      const double r = n / u[k];
      const int64_t c = Round_To_Int(r);
      if (c != std::numeric_limits<int64_t>::min() && std::fabs(r - static_cast<double>(c)) < 0.002 &&
          c < No_Sync) {
        sync_samples[k] = static_cast<int>(c);
        info.Set_Rate_Sync_Periods(k + 1, n);
        info.Set_Rate_Sync_Samples(k + 1, static_cast<int32_t>(c));
        break;
      }
    }
  }
  const int passes = trigger_source <= 1 ? 1 : 2;
  for (int pass = 0; pass < passes; ++pass)
    for (int k = 0; k < Multi_Rate_Count; ++k) {
      if (sync_samples[k] == No_Sync) continue;
      bool below_all_later = true;
      for (int later = k + 1; later < Multi_Rate_Count; ++later)
        if (!(sync_samples[k] < sync_samples[later])) below_all_later = false;
      if (below_all_later) {
        valid[k] = false;
        sync_samples[k] = No_Sync;
        info.Set_Rate_Sync_Periods(k + 1, 0);
        info.Set_Rate_Sync_Samples(k + 1, 0);
        break;
      }
    }
  bool any_valid = false;
  for (int k = 0; k < Multi_Rate_Count; ++k) {
    info.Set_Rate_Valid(k + 1, valid[k] ? 1 : 0);
    any_valid = any_valid || valid[k];
  }
  const double dt = static_cast<double>(settings.Time_Per_Div) * 1e-9 * 0.02;  // 50 points a division
  const int64_t period_ps = Trunc_Or(1e12 * dt, 0);
  if (agreement.Matches < 3 || !any_valid || !(freq > Recon_Min_Freq_Hz) || period_ps <= 0) return;

  // One period in bins of 100 ps, at most half the record.
  const int64_t P = std::clamp<int64_t>(Round_To_Int(1e10 / freq), 1, N / 2);
  info.Set_Recon_Period(static_cast<int32_t>(P));
  std::array<bool, Channel_Count> present;
  for (int c = 0; c < Channel_Count; ++c) present[c] = Present(mask, c);
  int32_t* const hits = state.hits_.data();
  std::fill_n(hits, P, 0);

  // Every sample of every taking-part rate into the bin of its phase.
  for (int k = 0; k < Multi_Rate_Count; ++k) {
    if (!valid[k]) continue;
    for (int i = 0; i < N; ++i) {
      const double cycles = (i - half) * u[k] + phase[k] / 360;
      const int64_t bin = Pos_Mod(Round_To_Int(cycles * static_cast<double>(P)), P);
      const bool empty = hits[bin] == 0;
      ++hits[bin];
      for (int c = 0; c < Channel_Count; ++c) {
        if (!present[c]) continue;
        const int64_t x = raw[static_cast<Channel>(c)][static_cast<size_t>(k) * N + i];
        int64_t& a = state.acc_[c][static_cast<size_t>(bin)];
        a = empty ? x : a + x;
      }
    }
  }
  int32_t min_hits = hits[0], max_hits = 0;
  int64_t empty_bins = 0, first_filled = -1;
  for (int64_t b = 0; b < P; ++b) {
    min_hits = std::min(min_hits, hits[b]);
    max_hits = std::max(max_hits, hits[b]);
    if (hits[b] == 0) {
      ++empty_bins;
      continue;
    }
    if (first_filled < 0) first_filled = b;
    for (int c = 0; c < Channel_Count; ++c)
      if (present[c]) state.acc_[c][static_cast<size_t>(b)] /= hits[b];
  }
  info.Set_Recon_Min_Hits(min_hits);
  info.Set_Recon_Max_Hits(max_hits);
  info.Set_Recon_Fill_Pct(static_cast<double>(P - empty_bins) * 100 / static_cast<double>(P));
  if (first_filled < 0) return;

  for (int c = 0; c < Channel_Count; ++c) {
    if (!present[c]) continue;
    int64_t* const acc = state.acc_[c].data();
    // Empty bins between two filled ones, the wrap-around gap included, on a straight line.
    int64_t from = first_filled;
    for (int64_t to = first_filled + 1; to <= first_filled + P; ++to) {
      if (hits[to % P] == 0) continue;
      const int64_t gap = to - from;
      if (gap > 1) {
        const int64_t a = acc[from % P], step = (acc[to % P] - a) / gap;
        for (int64_t x = from + 1; x < to; ++x) acc[x % P] = a + (x - from) * step;
      }
      from = to;
    }
  }

  // A moving average over about 60 ps x frequency x P bins (6 bins when P is a whole period),
  // around the period's end through copies of its first bins.
  const int64_t W = std::clamp<int64_t>(Round_To_Int(6.000240009600384e-10 * static_cast<double>(P) * freq), 1, P);
  info.Set_Recon_Smooth(static_cast<int32_t>(W));
  for (int c = 0; c < Channel_Count; ++c) {
    if (!present[c]) continue;
    int64_t* const acc = state.acc_[c].data();
    std::copy_n(acc, W, acc + P);
    int64_t sum = 0;
    for (int64_t x = 0; x < P + W; ++x) {
      sum += acc[x];
      if (x >= W) {
        sum -= acc[x - W];
        acc[x - W] = sum / W;
      }
    }
  }

  // The trigger crossing in the smoothed period of the trigger source.
  const bool falling = trailer[1] & 0x10;
  double fraction = 0.5;
  int64_t crossing = -1;
  if (trigger_source < Channel_Count && present[trigger_source] && (trailer[2] & 0x80)) {
    double low, high;
    if (trigger_source == 0)
      low = trailer[13] * 256.0, high = trailer[14] * 256.0;
    else if (trigger_source == 1)
      low = trailer[15] * 256.0, high = trailer[16] * 256.0;
    else
      low = falling ? 128 : 64, high = falling ? 192 : 128;
    const int64_t* const y = state.acc_[trigger_source].data();
    bool armed = false;
    for (int64_t x = 0; x < P && crossing < 0; ++x) {
      const double v = static_cast<double>(y[x]);
      if (!falling) {
        if (armed && v >= high) crossing = x;
        if (v < low) armed = true;
      } else {
        if (armed && v <= low) crossing = x;
        if (v > high) armed = true;
      }
    }
    if (crossing > 0) {
      const double before = static_cast<double>(y[crossing - 1]);
      const double d = std::fabs(static_cast<double>(y[crossing]) - before);
      if (d != 0) fraction = falling ? (before - low) / d : (high - before) / d;
    }
  }
  state.drift_ = Pos_Mod(state.drift_ + 5, P);
  if (crossing < 0)
    crossing = state.drift_;
  else
    trailer[0] &= static_cast<uint8_t>(~0x04);  // the frame counts as triggered

  // The period resampled at the time base's 50 points a division, the trigger at Trig_Index.
  const int64_t trig_index = std::clamp<int64_t>(int64_t{settings.Trig_Pre} * 50, INT32_MIN, INT32_MAX);
  const double bins_per_point = dt * static_cast<double>(P) * freq;
  for (int i = 0; i < N; ++i) {
    const double pos = static_cast<double>(i - trig_index) * bins_per_point +
                       static_cast<double>(crossing) + fraction - 1;
    const double j = std::floor(pos);
    const double w = std::isfinite(pos) ? pos - j : 0;
    const double jm = std::isfinite(j) ? std::fmod(j, static_cast<double>(P)) : 0;
    const int64_t b0 = Pos_Mod(Trunc_Or(jm, 0), P), b1 = (b0 + 1) % P;
    for (int c = 0; c < Channel_Count; ++c) {
      if (!present[c]) continue;
      const int64_t* const acc = state.acc_[c].data();
      const double v = static_cast<double>(acc[b0]) * (1 - w) + static_cast<double>(acc[b1]) * w;
      raw[static_cast<Channel>(c)][static_cast<size_t>(i)] =
          static_cast<int32_t>(std::clamp<int64_t>(Trunc_Or(v, 0), INT32_MIN, No_Sample - 1));
    }
  }
  info.Set_Trig_Index(static_cast<int32_t>(trig_index));
  info.Set_Sample_Period_Ps(period_ps);
  info.Set_Digital_Period_Ps(period_ps);
  info.Set_Recon_State(2);
}
