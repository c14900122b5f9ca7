// The transform and the power spectrum at 2^10 .. 2^16 points, beside a reference FFT library
// on the same input in the same run. The painter transforms up to two channels of 65536 points
// per frame and the multi-rate stage four of up to 32768; the aim is to stay within twice the
// reference's time at 65536 points.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "acquisition/fft.h"

namespace {

std::vector<Complex> Test_Signal(int M) {
  std::vector<Complex> x(static_cast<size_t>(M));
  for (int i = 0; i < M; ++i)
    x[i] = {std::sin(0.37 * i) + 0.25 * std::cos(1.91 * i), 0.5 * std::sin(0.05 * i)};
  return x;
}

// Times one call alone: the input is restored between calls outside the measured time.
template <typename F>
void Time_One(benchmark::State& state, F&& call) {
  const auto t0 = std::chrono::steady_clock::now();
  call();
  const auto t1 = std::chrono::steady_clock::now();
  state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
}

std::vector<int32_t> Test_Codes(int M) {
  std::vector<int32_t> codes(static_cast<size_t>(M));
  for (int i = 0; i < M; ++i) codes[i] = 32768 + static_cast<int32_t>(20000 * std::sin(0.0123 * i));
  return codes;
}

void Own_Transform(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0)), M = 1 << L;
  Init_FFT_Twiddles();
  const std::vector<Complex> input = Test_Signal(M);
  std::vector<Complex> work(input);
  for (auto _ : state) {
    work = input;
    Time_One(state, [&] { FFT_Radix2(L, work); });
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * M);
}

// The reference transform, planned once (as the program would), on interleaved complex doubles.
void Reference_Transform(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0)), M = 1 << L;
  const std::vector<Complex> input = Test_Signal(M);
  auto* buf = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * M));
  fftw_plan plan = fftw_plan_dft_1d(M, buf, buf, FFTW_FORWARD, FFTW_MEASURE);
  for (auto _ : state) {
    std::memcpy(buf, input.data(), sizeof(fftw_complex) * M);
    Time_One(state, [&] { fftw_execute(plan); });
    benchmark::DoNotOptimize(buf);
  }
  fftw_destroy_plan(plan);
  fftw_free(buf);
  state.SetItemsProcessed(state.iterations() * M);
}

// The whole per-channel spectrum: window, transform, averaging at depth 16 and the peak.
void Own_Power_Spectrum(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0)), M = 1 << L;
  const std::vector<int32_t> codes = Test_Codes(M);
  FFT_Average avg(L);
  std::vector<Complex> work(static_cast<size_t>(M));
  for (auto _ : state) {
    FFT_Peak peak = FFT_Power_Spectrum(L, FFT_Win_Flat_Top, 100000, codes, M, -1, true, 16,
                                       avg.Sum, avg.Counter, avg.Ring, avg.Ring_Index, work, false);
    benchmark::DoNotOptimize(peak);
  }
  state.SetItemsProcessed(state.iterations() * M);
}

// The same spectrum with the reference doing the transform: window and power in plain loops.
void Reference_Power_Spectrum(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0)), M = 1 << L;
  const std::vector<int32_t> codes = Test_Codes(M);
  std::vector<double> window(static_cast<size_t>(M)), power(static_cast<size_t>(M / 2));
  for (int i = 0; i < M; ++i) window[i] = FFT_Window_Weight(FFT_Win_Flat_Top, i, M);
  auto* buf = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * M));
  fftw_plan plan = fftw_plan_dft_1d(M, buf, buf, FFTW_FORWARD, FFTW_MEASURE);
  for (auto _ : state) {
    for (int i = 0; i < M; ++i) {
      buf[i][0] = (codes[i] - 32768) * window[i];
      buf[i][1] = 0;
    }
    fftw_execute(plan);
    for (int b = 0; b < M / 2; ++b) power[b] += buf[b][0] * buf[b][0] + buf[b][1] * buf[b][1];
    benchmark::DoNotOptimize(power.data());
  }
  fftw_destroy_plan(plan);
  fftw_free(buf);
  state.SetItemsProcessed(state.iterations() * M);
}

}  // namespace

BENCHMARK(Own_Transform)->DenseRange(10, 16, 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Reference_Transform)->DenseRange(10, 16, 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Own_Power_Spectrum)->DenseRange(10, 16, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Reference_Power_Spectrum)->DenseRange(10, 16, 1)->Unit(benchmark::kMicrosecond);
