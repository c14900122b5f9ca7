// One multi-rate frame end to end at the longest record (4 x 40000 samples, 32768-point
// transforms): four spectra, the merged spectrum of 163840 bins, the folding of one channel
// and the resampling. The acquisition thread runs it once per such frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "acquisition/multirate.h"

static void Multi_Rate_Frame(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  auto raw = std::make_unique<Sample_Arrays>();
  for (int k = 0; k < Multi_Rate_Count; ++k)
    for (int i = 0; i < N; ++i)
      (*raw)[Channel::A1][static_cast<size_t>(k) * N + i] = static_cast<int32_t>(std::lround(
          (32768 + 20000 * std::sin(2 * std::numbers::pi * 123.4e6 * i / Multi_Rate_Fs[k])) / 256) * 256);
  const std::vector<int32_t> records((*raw)[Channel::A1].begin(), (*raw)[Channel::A1].begin() + 4 * N);
  std::array<uint8_t, Trailer_Size> trailer{};
  Frame_Record info;
  info.Set_A1_Scale(100000);
  std::vector<double> spectrum(Thread_Spectrum_Bins);
  Multi_Rate_Settings settings;
  settings.Time_Per_Div = 50;
  settings.Menu_FFT_A1 = true;
  Multi_Rate_State mr;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(records.begin(), records.end(), (*raw)[Channel::A1].begin());
    trailer[32] = 0x21, trailer[2] = 0x80, trailer[13] = 0x70, trailer[14] = 0x90;
    state.ResumeTiming();
    Multi_Rate_Reconstruct(mr, settings, trailer, N, *raw, info, spectrum, nullptr);
    benchmark::DoNotOptimize(info.Recon_State());
  }
}
BENCHMARK(Multi_Rate_Frame)->Arg(4096)->Arg(40000)->Unit(benchmark::kMillisecond);
