// The simulated instrument building one data frame of A2 with its generator routed there, beside
// A2's own input: 40000 points of plain samples, and 20000 points of high resolution (16 looks
// at the input a point). "pct_of_link" is the time as a share of the time the link needs to carry
// the frame at 300000 bytes/s (the simulator must keep well ahead of the link; the aim is at most
// 25 %).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "acquisition/register_image.h"
#include "sim_frames.h"
#include "link_share.h"

namespace {

constexpr double Words_Per_Hz = 703687.44177664;

enum Signal { A2_Input, Sine, FM_Sine, AM_Noise };

sim::Register_Space Regs(Signal signal, bool high_res) {
  sim::Register_Space r{};
  const auto put = [&r](Reg_Field f, int64_t v) { Reg_Write(r.data(), f, v); };
  put(Reg_Capture_En, 0x02);  // A2 alone
  put(Reg_Timebase, 20);      // 100 ns a point
  put(Reg_Post_Trig_Count, 40000);  // raw samples: 20000 pairs with high resolution
  put(Reg_Acq_Mode, high_res ? 0x40 : 0);
  put(Reg_A2_Range, 14);
  if (signal == A2_Input) return r;
  put(Reg_A2_Atten, 0x80);
  put(Reg_Gen_Ampl_mV, 2000);
  put(Reg_DDS_Start, std::llround(100e3 * Words_Per_Hz));
  put(Reg_Rx_DDS_Start, std::llround(1e3 * Words_Per_Hz));
  switch (signal) {
    case FM_Sine: put(Reg_Gen_Mode, 3); put(Reg_DDS_Step, 6714); break;
    case AM_Noise: put(Reg_Gen_Mode, 2); put(Reg_Gen_Wave, 7 << 3); put(Reg_DDS_Step, 16000); break;
    default: break;
  }
  return r;
}

void Sim_Generator_Frame(benchmark::State& state) {
  const auto signal = static_cast<Signal>(state.range(0));
  const bool high_res = state.range(1) != 0;
  const sim::Register_Space regs = Regs(signal, high_res);
  sim::Capture c;
  c.regs = &regs;
  size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    c.nominal_time += 0.01;
    const std::vector<uint8_t> frame = sim::Build_Data_Frame(c);
    bytes = frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bench_link::Report_Link_Share(state, seconds, static_cast<double>(bytes));
}
BENCHMARK(Sim_Generator_Frame)
    ->ArgNames({"signal", "high_res"})
    ->Args({A2_Input, 0})->Args({Sine, 0})->Args({FM_Sine, 0})->Args({AM_Noise, 0})
    ->Args({A2_Input, 1})->Args({Sine, 1})->Args({FM_Sine, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
