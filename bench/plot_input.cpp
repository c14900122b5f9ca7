// The user's direct actions on the plot, each as the handler the view calls (the worker not
// running, so its pause costs nothing):
// - Background_Exchange: View > "Main <-> B.G. Oscillogram" with both sets full (40000 points of
//   six channels, a whole analyser sweep): the swap of about 4 MB and the Apply_Settings after
//   it. It runs on the GUI thread with the worker paused; target: under 5 ms, so that it costs
//   the display no more than a frame (25 ms at 40 waveforms per second).
// - Trigger_Drag_Step: one mouse move while a trigger level is dragged (the level from the
//   pointer and Apply_Settings, which rebuilds the register image). A mouse reports up to about
//   125 moves a second; target: under 0.2 ms a move (2.5 % of a core at that rate).
// - Wheel_Zoom_In_Out: one notch in and one back out over a stopped 40000-point record (the
//   frame record copied with the worker paused, the time base stepped, the view moved, applied).
//   A wheel reports a few dozen notches a second; target: under 0.4 ms for the pair.
// Counter: "pct_of_budget" is the time as a share of the target.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <numeric>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "main_window/menus/background.h"
#include "main_window/panel/plot_mouse.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

namespace {

constexpr int Points = 40000;

// The program INI of this run is a file that does not exist: every setting keeps its default.
const bool ini_set = setenv("KORVIX_INI", "/nonexistent-korvix-bench/korvix.ini", 1) == 0;

TMFrm& Form() {
  static TMFrm* f = [] {
    (void)ini_set;
    Create_All_Forms();
    return MFrm;
  }();
  return *f;
}

void Fill(Frame_Record& r, Trace_Set& t, Analyser_Array& re, Analyser_Array& im, int seed) {
  r.Clear();
  r.Set_Sample_Period_Ps(250000);  // 40000 points over the ten divisions at 1 ms/div
  r.Set_Acq_Frame_Points(Points);
  r.Set_Analog_Count(Points);
  r.Set_Digital_Count(Points);
  for (int k = 0; k < Trace_Set::Array_Count; ++k) {
    auto a = t.Array(k);
    std::iota(a.begin(), a.end(), seed);
  }
  std::iota(re.begin(), re.end(), seed * 0.5);
  std::iota(im.begin(), im.end(), -seed * 0.5);
}

// Runs `step` timed and reports its share of the target.
template <class Step>
void Timed(benchmark::State& state, double target_s, Step step) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) step();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["pct_of_budget"] = 100 * seconds / static_cast<double>(state.iterations()) / target_s;
}

void Background_Exchange(benchmark::State& state) {
  TMFrm& f = Form();
  Fill(Acq_Frame_Info, Trace_Buffers, Analyser_Re, Analyser_Im, 1);
  Fill(BG_Acq_Frame_Info, BG_Trace_Buffers, BG_Analyser_Re, BG_Analyser_Im, 2);
  Timed(state, 0.005, [&] {
    Menu_BG_DoClick(f);
    benchmark::DoNotOptimize(Acq_Frame_Info.Bytes().data());
  });
}
BENCHMARK(Background_Exchange)->Unit(benchmark::kMillisecond);

void Trigger_Drag_Step(benchmark::State& state) {
  TMFrm& f = Form();
  const int X = Plot_Left + Plot_Width + 5;
  f.Image_M.On_Mouse_Down(ctl::Mouse_Button::Left, 0, X, Plot_Top + Plot_Height / 4);
  int y = 0;
  Timed(state, 0.0002, [&] {
    f.Image_M.On_Mouse_Move(ctl::Shift_Left, X, Plot_Top + Plot_Height / 4 + (y++ & 63));
    benchmark::DoNotOptimize(Trig_Lev_A1);
  });
  f.Image_M.On_Mouse_Up(ctl::Mouse_Button::Left, 0, X, Plot_Top);
}
BENCHMARK(Trigger_Drag_Step)->Unit(benchmark::kMicrosecond);

void Wheel_Zoom_In_Out(benchmark::State& state) {
  TMFrm& f = Form();
  f.SpeedButton_1mS.Set_Down(true);
  Controls_To_Settings(f);
  Fill(Acq_Frame_Info, Trace_Buffers, Analyser_Re, Analyser_Im, 1);
  f.ScrollBar_X_POS.Set_Params(0, 0, Points);
  Timed(state, 0.0004, [&] {
    FormMouseWheelUp(f, Plot_Left + Plot_Width / 3);
    FormMouseWheelDown(f, Plot_Left + Plot_Width / 3);
  });
}
BENCHMARK(Wheel_Zoom_In_Out)->Unit(benchmark::kMicrosecond);

}  // namespace
