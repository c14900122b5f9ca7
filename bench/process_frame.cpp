// Frame processing of one oscillogram frame: two analog channels and the four logic channels
// (interleaved in the analog stream), the ring rotated, triggered on A1 at 5 ns a sample so
// that the sub-sample position is interpolated too. The link needs (frame bytes) / 300000 s to
// carry such a frame; "pct_of_link" is the processing time as a share of that (the aim is at
// most 1 %). "allocs" counts heap allocations per frame (it should stay 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/link_format.h"
#include "acquisition/process_frame.h"
#include "acquisition/register_image.h"
#include "acquisition/worker_snapshot.h"
#include "heap_counter.h"
#include "link_share.h"

namespace {

constexpr uint8_t Mask = 0x0F;  // A1, A2, D1/D2, D3/D4

void Process_Oscillogram(benchmark::State& state) {
  const auto n = static_cast<uint16_t>(state.range(0));
  const uint16_t pre = n / 10;
  const Frame_Sizes sizes = Data_Frame_Sizes(Mask, n);
  std::vector<uint8_t> analog(sizes.analog);
  for (size_t i = 0; i < analog.size(); ++i)
    analog[i] = static_cast<uint8_t>(128 + 60 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 997));
  std::array<uint8_t, Trailer_Size> trailer{};
  Put_U32(&trailer[5], 1);
  Put_U16(&trailer[9], pre);
  Put_U16(&trailer[11], static_cast<uint16_t>(n - pre));
  trailer[2] = 0x80;  // triggered, on A1 rising
  trailer[trailer::Channel_Mask] = Mask;
  trailer[38] = trailer[39] = 14;
  Put_U16(&trailer[trailer::Ring_Write], static_cast<uint16_t>(n / 3));
  trailer[trailer::Trig_Sample_Before] = 0x78;
  trailer[trailer::Trig_Sample_After] = 0x88;

  Worker_Snapshot snap;
  snap.regs.Set(Reg_Pretrig_Count, pre);
  snap.regs.Set(Reg_A1_Trig_Low, 0x70);
  snap.regs.Set(Reg_A1_Trig_High, 0x80);
  Process_Frame(snap, analog.data(), analog.size(), nullptr, 0, trailer.data());  // warm up

  const long long before = bench_heap::Count();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!Process_Frame(snap, analog.data(), analog.size(), nullptr, 0, trailer.data()))
      state.SkipWithError("frame refused");
    benchmark::DoNotOptimize(Acq_Frame_Info.Acq_Frame_Serial());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long long allocs = bench_heap::Count() - before;

  bench_link::Report_Link_Share(state, seconds, bench_link::Data_Frame_Bytes(Mask, n));
  state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(Process_Oscillogram)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

