// The antenna analyser's Smith chart view at 1620 x 768 (the plot of a 1692 x 895 image) with
// a full sweep of 10000 points of a series RLC across its resonance, text and circles drawn by
// Qt as in the program:
// - Smith_Redraw: the whole redraw of the view (Draw_Scope_Frame and Draw_Overlay: the chart,
//   the sweep's arithmetic, the trace with its marker, the border);
// - Smith_Chart_And_Trace: Draw_Smith_Chart and Draw_Smith_Trace alone;
// - Graphs_Redraw: for comparison, the graphs view of the same sweep (SWR, Rs, Xs).
// Target: 3.75 ms a frame on one core. "allocs_per_frame" counts heap allocations, most of them
// for the labels' texts and Qt's text drawing.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "display/analyser_graphs.h"
#include "display/frame_painter.h"
#include "display/smith_chart.h"
#include "heap_counter.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/qt/qt_text_canvas.h"
#include "window_state/colors.h"
#include "window_state/settings_globals.h"

namespace {

constexpr int Points = 10000;
const bool ini_set = setenv("KORVIX_INI", "/nonexistent-korvix-bench/korvix.ini", 1) == 0;

void Setup(TMFrm& f) {
  f.Image_M.Set_Align(ctl::Align::None);
  f.Image_M.Set_Bounds(0, 0, 1692, 895);
  Calc_Screen_Geometry(f);
  for (ctl::Menu_Item* m : {&f.Menu_AA, &f.Menu_Smith_Chart, &f.Menu_Grid, &f.Menu_Markers_1}) m->Set_Checked(true);
  f.Menu_NA.Set_Checked(false);
  NA_AA_Mode = 1;
  Frame_Record& r = Acq_Frame_Info;
  r.Clear();
  r.Set_Analyser_Kind(2);
  r.Set_Acq_Frame_Points(Points);
  r.Set_Analog_Count(Points);
  r.Set_Sweep_Start_mHz(10'000'000);
  r.Set_Sweep_Span_mHz(90'000'000);
  for (int i = 0; i < Points; ++i) {
    const double w = 2 * std::numbers::pi * (10e3 + i * 90e3 / Points);
    const std::complex<double> z(25, w * 1e-3 - 1 / (w * 10e-9));
    const std::complex<double> g = (z - 50.0) / (z + 50.0);
    Analyser_Re[i] = g.real();
    Analyser_Im[i] = g.imag();
  }
  f.ScrollBar_X_POS.Set_Params(Points / 2, 0, Points);
}

template <bool Whole_Redraw, bool Smith = true>
void Smith_Frames(benchmark::State& state) {
  if (!ini_set) state.SkipWithError("KORVIX_INI");
  qtb::Qt_Text_Shapes shapes;
  Install_Text_Shapes(&shapes);
  Create_All_Forms();
  TMFrm& f = *MFrm;
  Setup(f);
  f.Menu_Smith_Chart.Set_Checked(Smith);
  if (Plot_Width != 1620 || Plot_Height != 768) state.SkipWithError("plot size");
  Canvas& c = f.Back_Buffer.Canvas;
  auto frame = [&] {
    if (Whole_Redraw) {
      Draw_Scope_Frame(f);
      Draw_Overlay(f);
    } else {
      Draw_Smith_Chart(c, AA_R0);
      Draw_Smith_Trace(c, AA_Gamma, Points, -1, Color_AA_SWR, Points / 2);
    }
  };
  Draw_Scope_Frame(f);  // warm-up: AA_Gamma filled, working storage grown
  frame();
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = bench_heap::Count();
    frame();
    allocs += bench_heap::Count() - before;
    benchmark::DoNotOptimize(f.Back_Buffer.Row(0));
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  Destroy_All_Forms();
  MFrm = nullptr;
  Install_Text_Shapes(nullptr);
}

void Smith_Redraw(benchmark::State& state) { Smith_Frames<true>(state); }
void Smith_Chart_And_Trace(benchmark::State& state) { Smith_Frames<false>(state); }
// For comparison: the graphs of the same sweep (SWR, Rs and Xs), every quantity computed.
void Graphs_Redraw(benchmark::State& state) { Smith_Frames<true, false>(state); }
BENCHMARK(Smith_Redraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(Graphs_Redraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(Smith_Chart_And_Trace)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
