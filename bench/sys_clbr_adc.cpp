// The system calibration's per-frame analysis of the converter cores and the logic inputs
// while the dialog runs: one frame of the ADC test (A1, A2 and the four logic inputs
// interleaved in the analog stream) at record lengths 10000 (the test's) and 40000.
// "pct_of_link" is the analysis time as a share of the time the link needs to carry that frame
// (the aim is at most 1 %); "allocs" counts heap allocations per frame (it should stay 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

#include "acquisition/frame_record.h"
#include "acquisition/link_format.h"
#include "calibration/clbr_adc.h"
#include "heap_counter.h"
#include "link_share.h"

namespace {

constexpr uint8_t Mask = 0x0F;  // A1, A2, D1/D2, D3/D4

void Analyse_Adc_Frame(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  auto traces = std::make_unique<Trace_Set>();
  for (int i = 0; i < n; ++i) {
    const double s = std::sin(2 * std::numbers::pi * 25 * (i / 2) / (n / 2));
    traces->Min(Channel::A1)[i] = static_cast<int32_t>(32768 + 24000 * s) & 0xFF00;
    traces->Min(Channel::A2)[i] = static_cast<int32_t>(32768 - 24000 * s) & 0xFF00;
    for (Channel d : {Channel::D1, Channel::D2, Channel::D3, Channel::D4}) traces->Min(d)[i] = s > 0 ? 256 : 0;
  }
  Sys_Clbr_Analyser analyser;
  Sys_Clbr_Result_Array results{};
  analyser.Frame(*traces, n, 25, 500000, results);  // warm up: the twiddles for this length

  const long long before = bench_heap::Count();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    analyser.Frame(*traces, n, 25, 500000, results);
    benchmark::DoNotOptimize(results);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long long allocs = bench_heap::Count() - before;

  bench_link::Report_Link_Share(state, seconds, bench_link::Data_Frame_Bytes(Mask, static_cast<size_t>(n)));
  state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(Analyse_Adc_Frame)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

