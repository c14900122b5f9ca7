// Dense traces: six traces of 40000 noisy points, reduced to one vertical min/max stroke per
// pixel column with the joins between columns that do not overlap, as the trace painter draws
// them, in the plot of the design window (500 x 256) and of a large window (1620 x 768).
// - Ours: the strokes of a trace in one Column_Strokes call, the joins by MoveTo/LineTo, all
//   through the bitmap canvas.
// - Ours_LineTo: every stroke by its own MoveTo/LineTo.
// - QPainter_DrawLine: QPainter on a QImage drawing the same lines one drawLine each;
//   QPainter_DrawLines: the same lines in one call per trace.
// After the run the program prints how many times the time of Ours each of the others takes.
//
// Counters: lines per frame, and heap allocations per frame (counted by the replaced global
// operator new while the frames are drawn).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "platform/canvas/bitmap.h"
#include "platform/int_convert.h"

namespace {

constexpr int Trace_Count = 6, Points = 40000;
constexpr int32_t Trace_Colors[Trace_Count] = {0x00FF00, 0x00FFFF, 0xFFFF00, 0x8CDAFF, 0x0080FF, 0xFF8000};

// A pixel coordinate from a double (NaN gives 0, the rest is clamped to the int range).
int Round_Px(double v) {
  const int64_t r = Round_To_Int(v);
  return r == INT64_MIN ? 0 : static_cast<int>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

struct Segment {
  int x0, y0, x1, y1;  // from (x0, y0) up to, not including, (x1, y1)
};

// The lines of one trace: per column a stroke from its lowest to its highest point (both
// painted), and a join from the previous column when the two do not overlap.
std::vector<Segment> Trace_Segments(const std::vector<double>& y, int width) {
  std::vector<int> lo(width, INT32_MAX), hi(width, INT32_MIN);
  for (size_t i = 0; i < y.size(); ++i) {
    const int x = static_cast<int>(i * static_cast<size_t>(width) / y.size());
    const int v = Round_Px(y[i]);
    lo[x] = std::min(lo[x], v);
    hi[x] = std::max(hi[x], v);
  }
  std::vector<Segment> s;
  for (int x = 0; x < width; ++x) {
    if (x > 0) {
      if (lo[x] > hi[x - 1]) s.push_back({x - 1, hi[x - 1], x, lo[x]});
      else if (hi[x] < lo[x - 1]) s.push_back({x - 1, lo[x - 1], x, hi[x]});
    }
    s.push_back({x, lo[x], x, hi[x] + 1});
  }
  return s;
}

struct Scene {
  int width, height;
  std::vector<Segment> traces[Trace_Count];  // strokes and joins, in drawing order
  // The same trace as column strokes (rows top..bottom, both painted) and the joins alone.
  std::vector<int> top[Trace_Count], bottom[Trace_Count];
  std::vector<Segment> joins[Trace_Count];
  size_t lines = 0;
};

// Six channels stacked over the plot: a sine each, with Gaussian noise.
const Scene& Scene_Of(int width, int height) {
  static std::map<std::pair<int, int>, Scene> scenes;
  auto [it, fresh] = scenes.try_emplace({width, height});
  Scene& sc = it->second;
  if (!fresh) return sc;
  sc.width = width;
  sc.height = height;
  std::mt19937 rng(2024);
  std::normal_distribution<double> noise(0.0, height / 60.0);
  std::vector<double> y(Points);
  for (int k = 0; k < Trace_Count; ++k) {
    const double centre = height * (k + 0.5) / Trace_Count;
    for (int i = 0; i < Points; ++i)
      y[i] = std::clamp(centre + height / 16.0 * std::sin(2 * M_PI * (3 + k) * i / Points) + noise(rng), 0.0,
                        height - 1.0);
    sc.traces[k] = Trace_Segments(y, width);
    sc.lines += sc.traces[k].size();
    for (const Segment& g : sc.traces[k]) {
      if (g.x0 != g.x1) {
        sc.joins[k].push_back(g);
      } else {
        sc.top[k].push_back(g.y0);
        sc.bottom[k].push_back(g.y1 - 1);
      }
    }
  }
  return sc;
}

// Draws frames while the benchmark times them; reports the lines and the heap allocations.
template <class Frame>
void Time_Frames(benchmark::State& state, const Scene& sc, Frame frame) {
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = bench_heap::Count();
    frame();
    benchmark::ClobberMemory();
    allocs += bench_heap::Count() - before;
  }
  state.counters["lines"] = static_cast<double>(sc.lines);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

const Scene& Scene_Of(const benchmark::State& state) {
  return Scene_Of(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void Draw_Segments(Canvas& c, const std::vector<Segment>& segments) {
  for (const Segment& s : segments) {
    c.MoveTo(s.x0, s.y0);
    c.LineTo(s.x1, s.y1);
  }
}

// Column strokes in one call per trace, or (Ours_LineTo) every line by itself.
template <bool Column_Path>
void Ours_Frames(benchmark::State& state) {
  const Scene& sc = Scene_Of(state);
  Bitmap bmp;
  bmp.Set_Size(sc.width, sc.height);
  Canvas& c = bmp.Canvas;
  Time_Frames(state, sc, [&] {
    for (int k = 0; k < Trace_Count; ++k) {
      c.Pen.Color = Trace_Colors[k];
      if (Column_Path) {
        c.Column_Strokes(0, sc.top[k], sc.bottom[k]);
        Draw_Segments(c, sc.joins[k]);
      } else {
        Draw_Segments(c, sc.traces[k]);
      }
    }
    benchmark::DoNotOptimize(bmp.Row(0));
  });
}
void Ours(benchmark::State& state) { Ours_Frames<true>(state); }
void Ours_LineTo(benchmark::State& state) { Ours_Frames<false>(state); }

// QPainter includes the end point of a line: the same pixels end one step earlier.
QLine Qt_Line(const Segment& s) {
  const int dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const int n = std::max(std::abs(dx), std::abs(dy));
  if (n <= 1) return QLine(s.x0, s.y0, s.x0, s.y0);
  const int ex = s.x0 + Round_Px(double(dx) * (n - 1) / n);
  const int ey = s.y0 + Round_Px(double(dy) * (n - 1) / n);
  return QLine(s.x0, s.y0, ex, ey);
}

QColor Qt_Color(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The same lines on a QImage: one drawLine each, or (Batch) one drawLines per trace.
template <bool Batch>
void QPainter_Frames(benchmark::State& state) {
  const Scene& sc = Scene_Of(state);
  std::vector<uint32_t> pixels(static_cast<size_t>(sc.width) * sc.height);
  QImage image(reinterpret_cast<uchar*>(pixels.data()), sc.width, sc.height, sc.width * 4,
               QImage::Format_RGB32);
  std::vector<QLine> lines[Trace_Count];
  for (int k = 0; k < Trace_Count; ++k)
    for (const Segment& s : sc.traces[k]) lines[k].push_back(Qt_Line(s));
  Time_Frames(state, sc, [&] {
    QPainter p(&image);
    for (int k = 0; k < Trace_Count; ++k) {
      p.setPen(QPen(Qt_Color(Trace_Colors[k]), 0));
      if (Batch) {
        p.drawLines(lines[k].data(), static_cast<int>(lines[k].size()));
      } else {
        for (const QLine& l : lines[k]) p.drawLine(l);
      }
    }
    p.end();
    benchmark::DoNotOptimize(pixels.data());
  });
}
void QPainter_DrawLine(benchmark::State& state) { QPainter_Frames<false>(state); }
void QPainter_DrawLines(benchmark::State& state) { QPainter_Frames<true>(state); }

void Sizes(benchmark::internal::Benchmark* b) { b->Args({500, 256})->Args({1620, 768}); }
BENCHMARK(Ours)->Apply(Sizes);
BENCHMARK(Ours_LineTo)->Apply(Sizes);
BENCHMARK(QPainter_DrawLine)->Apply(Sizes);
BENCHMARK(QPainter_DrawLines)->Apply(Sizes);

// Keeps the time per frame of every run, to print the ratios at the end.
class Ratio_Reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns_per_frame;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        ns_per_frame[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Ratio_Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* size : {"500/256", "1620/768"}) {
    const std::string s(size);
    const auto ours = reporter.ns_per_frame.find("Ours/" + s);
    if (ours == reporter.ns_per_frame.end() || ours->second <= 0) continue;
    for (const char* other : {"Ours_LineTo/", "QPainter_DrawLine/", "QPainter_DrawLines/"}) {
      const auto q = reporter.ns_per_frame.find(other + s);
      if (q == reporter.ns_per_frame.end()) continue;
      std::printf("%-9s %-19s takes %5.1f times the time of Ours\n", size, other, q->second / ours->second);
    }
  }
  return 0;
}
