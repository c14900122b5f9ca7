// A full redraw of the oscilloscope view: Draw_Scope_Frame and Draw_Overlay with six live and
// six background traces of 40000 noisy points (A1, A2 and D1..D4 on, the background shown,
// vectors, persistence on), in the plot of the design window (500 x 256) and of a large window
// (1620 x 768). A frame may take 25 ms at the default 40 waveforms per second; the target is
// 3.75 ms at 1620 x 768 on one core.
// - Redraw: every frame also runs one fade step over the persistence bitmap (Timer2 asks for
//   a step every 50 ms, so at 40 waveforms per second this is the worse frame).
// - Redraw_No_Fade_Step: the frames in between.
// - Redraw_Readouts: as Redraw, with every readout on: both channels' measurements, the double
//   cursors, sampling information and the frequency counter, the extra info block and the link
//   statistics (debug mode), and the generator panel's labels. Its target is the same 3.75 ms,
//   and at most 1.15 times Redraw at the same size.
// Text is drawn by the program's Qt text backend on the offscreen platform, as on the screen.
// Counters: "budget_pct" is the share of the 25 ms a frame takes (in %), "allocs_per_frame" the
// heap allocations per frame (counted by the replaced global operator new; it should stay 0,
// readouts or not).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "display/frame_painter.h"
#include "display/persistence.h"
#include "heap_counter.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "window_state/settings_globals.h"
#include "screen_text_main.h"

namespace {

constexpr int Points = 40000;
constexpr double Frame_Budget_S = 0.025;

// The program INI of this run is a file that does not exist: every setting keeps its default.
const bool ini_set = setenv("KORVIX_INI", "/nonexistent-korvix-bench/korvix.ini", 1) == 0;

// One set of traces: A1 and A2 sines with noise around their zeros, D1..D4 square waves with
// jitter; the record taken at 5 ns a sample, so that 40000 samples fill the 10 divisions at
// 20 us/div.
void Fill_Set(Frame_Record& r, Trace_Set& t, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 600.0);
  std::uniform_int_distribution<int> jitter(0, 40);
  r.Clear();
  t.Clear();
  r.Set_Sample_Period_Ps(5000);
  r.Set_Digital_Period_Ps(5000);
  r.Set_Acq_Frame_Points(Points);
  r.Set_Analog_Count(Points);
  r.Set_Digital_Count(Points);
  r.Set_Trig_Index(Points / 2);
  r.Set_Data_Channel_Mask(0x3F);
  r.Set_A1_Scale(1000000);
  r.Set_A2_Scale(1000000);
  r.Set_A1_Zero_Level(40000);
  r.Set_A2_Zero_Level(24000);
  r.Set_Trig_Source_Used(1);
  r.Set_Trig_Level_Used(40000);
  r.Set_Acq_Frame_Serial(seed);
  for (int i = 0; i < Points; ++i) {
    const double s = std::sin(2 * 3.141592653589793 * 5 * i / Points);
    t.Min(Channel::A1)[i] = t.Max(Channel::A1)[i] = static_cast<int32_t>(40000 + 6000 * s + noise(rng));
    t.Min(Channel::A2)[i] = t.Max(Channel::A2)[i] = static_cast<int32_t>(24000 + 6000 * s + noise(rng));
    for (int k = 0; k < 4; ++k) {
      const Channel ch = static_cast<Channel>(2 + k);
      const int v = ((i + jitter(rng)) / (500 * (k + 1))) % 2 ? 256 : 0;
      t.Min(ch)[i] = t.Max(ch)[i] = v;
    }
  }
}

void Setup(TMFrm& f, int image_w, int image_h) {
  f.Image_M.Set_Align(ctl::Align::None);
  f.Image_M.Set_Bounds(0, 0, image_w, image_h);
  Calc_Screen_Geometry(f);
  for (ctl::Menu_Item* m : {&f.Menu_CH_A1, &f.Menu_CH_A2, &f.Menu_CH_D1, &f.Menu_CH_D2, &f.Menu_CH_D3,
                            &f.Menu_CH_D4, &f.Menu_BG_View, &f.Menu_Persistence, &f.Menu_Grid,
                            &f.Menu_TrigPosL})
    m->Set_Checked(true);
  f.Menu_FFT_A1.Set_Checked(false);
  f.Menu_FFT_A2.Set_Checked(false);
  Time_Per_Div = 20000;
  A1_Sens_uV = A2_Sens_uV = 1000000;
  Draw_Mode = 1;
  A1_Zero = 40000;
  A2_Zero = 24000;
  bgA1_Zero = 40000;
  bgA2_Zero = 24000;
  Fill_Set(Acq_Frame_Info, Trace_Buffers, 1);
  Fill_Set(BG_Acq_Frame_Info, BG_Trace_Buffers, 2);
}

// Every readout on: what the frame measured, cursors, counter, extra info, link statistics.
void Readouts_On(TMFrm& f) {
  for (ctl::Menu_Item* m : {&f.Menu_Measure, &f.Menu_Markers_2, &f.Menu_Smpl_Info, &f.Menu_Extra_Info,
                            &f.Menu_USB_Stat, &f.Menu_FM_Freq})
    m->Set_Checked(true);
  Debug_Mode = 1;
  Device_Connected = 1;
  FPGA_DT = static_cast<uint16_t>(WIN_DT);  // the instrument is of the type the window is set up for
  Vcc = 5000;
  Stat_Displayed_Wps = 38;
  Stat_Skipped_Wps = 2;
  Stat_Received_Wps = 40;
  Stat_Driver_Bps = 297040;
  Frame_Record& r = Acq_Frame_Info;
  for (const bool a1 : {true, false}) {
    double sum = 0, sum_sq = 0;
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    const Channel ch = a1 ? Channel::A1 : Channel::A2;
    for (int i = 0; i < Points; ++i) {
      const double v = Trace_Buffers.Min(ch)[i];
      sum += v;
      sum_sq += v * v;
      lo = std::min(lo, Trace_Buffers.Min(ch)[i]);
      hi = std::max(hi, Trace_Buffers.Max(ch)[i]);
    }
    if (a1) {
      r.Set_A1_Code_Sum(sum), r.Set_A1_Code_Sum_Sq(sum_sq), r.Set_A1_Spread(hi - lo);
    } else {
      r.Set_A2_Code_Sum(sum), r.Set_A2_Code_Sum_Sq(sum_sq), r.Set_A2_Spread(hi - lo);
    }
  }
  r.Set_Freq_Meter_Flags(1);  // A1, frequency mode, valid
  r.Set_Freq_Meter_Count(1001);
  r.Set_Freq_Meter_Ticks(200000);
}

// A new frame measures a little differently: the DC levels, the rms values and the counter
// change their last digits, as with a live signal, so those texts are new every frame.
void Next_Measurements(int n) {
  Frame_Record& r = Acq_Frame_Info;
  const double shift = n * 4.0 * Points;  // 4 codes more per frame
  static const double a1 = r.A1_Code_Sum(), a2 = r.A2_Code_Sum();
  r.Set_A1_Code_Sum(a1 + shift);
  r.Set_A2_Code_Sum(a2 - shift);
  r.Set_Freq_Meter_Ticks(200000 + static_cast<uint32_t>(n));
}

template <bool Fade_Every_Frame, bool Readouts>
void Redraw_Frames(benchmark::State& state) {
  if (!ini_set) state.SkipWithError("KORVIX_INI");
  Create_All_Forms();
  TMFrm& f = *MFrm;
  Setup(f, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (Plot_Width != state.range(2) || Plot_Height != state.range(3)) state.SkipWithError("plot size");
  if (Readouts) Readouts_On(f);
  auto redraw = [&f] {
    Draw_Scope_Frame(f);
    Draw_Overlay(f);
    if (Readouts) Update_Gen_Labels(f);
  };
  // Warm-up: the working storage grows to the plot once.
  Fade_Step = 1;
  redraw();
  long long allocs = 0;
  static int frame = 0;  // across runs: every frame measures anew
  for (auto _ : state) {
    Fade_Restart = 1;  // a new frame
    if (Fade_Every_Frame) Fade_Step = 1;
    if (Readouts) Next_Measurements(++frame);
    const long long before = bench_heap::Count();
    redraw();
    allocs += bench_heap::Count() - before;
    benchmark::DoNotOptimize(f.Back_Buffer.Row(0));
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  // (seconds per frame) / 25 ms x 100.
  state.counters["budget_pct"] = benchmark::Counter(
      Frame_Budget_S / 100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Destroy_All_Forms();
  MFrm = nullptr;
}

void Redraw(benchmark::State& state) { Redraw_Frames<true, false>(state); }
void Redraw_No_Fade_Step(benchmark::State& state) { Redraw_Frames<false, false>(state); }
void Redraw_Readouts(benchmark::State& state) { Redraw_Frames<true, true>(state); }

// Image size, then the plot it gives.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({566, 375, 500, 256})->Args({1692, 895, 1620, 768})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(Redraw)->Apply(Sizes);
BENCHMARK(Redraw_No_Fade_Step)->Apply(Sizes);
BENCHMARK(Redraw_Readouts)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) { return Run_Benchmarks_With_Screen_Text(argc, argv); }
