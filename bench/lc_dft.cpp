// The LC meter's single-bin DFT of one frame: N samples of A1 (one cosine and one sine each) at
// the bins of the lowest and highest test frequencies. The frame is the meter's own: A1 alone,
// N one-byte samples and the trailer, which the link needs (frame bytes) / 300000 s to carry;
// "pct_of_link" is the transform's time as a share of that (the aim is at most 1 %).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "acquisition/link_format.h"
#include "calibration/lcmeter.h"
#include "link_share.h"

namespace {


void Single_Bin_Dft(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const int64_t k = state.range(1);
  std::vector<int32_t> samples(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j)
    samples[static_cast<size_t>(j)] =
        (static_cast<int32_t>(32768 + 20000 * std::sin(2 * std::numbers::pi * k * j / n + 0.3)) >> 8) << 8;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const Lc_Dft d = Lc_Single_Bin_Dft(samples.data(), n, k);
    benchmark::DoNotOptimize(d.re);
    benchmark::DoNotOptimize(d.im);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bench_link::Report_Link_Share(state, seconds, bench_link::Data_Frame_Bytes(0x01, static_cast<size_t>(n)));
}
BENCHMARK(Single_Bin_Dft)->Args({10000, 1})->Args({10000, 500})->Args({40000, 2000});

}  // namespace
