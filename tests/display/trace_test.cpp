// The trace painter on a tiny plot: 10 x 16 pixels, so that a code of v x 4096 lies v pixels
// above the bottom edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/sinc.h"
#include "display/trace.h"
#include "platform/canvas/bitmap.h"
#include "plot_geometry_fixture.h"
#include "support/program_state.h"
#include "support/recording_canvas.h"
#include "window_state/colors.h"

namespace {

constexpr int32_t Ink = 0x00FF00, Back = 0x400000;
constexpr int32_t NS = No_Sample;

class Trace_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    Set_Plot(10, 16);
    Color_Background = Back;
    Sinc_Used = 0;
    record.Clear();
    record.Set_Sample_Period_Ps(5000);
    bmp.Brush_Color = 0;
    bmp.Set_Size(12, 8);
  }

  // Codes of pixel heights.
  static std::vector<int32_t> Codes(std::vector<int32_t> px) {
    for (int32_t& v : px)
      if (v != NS) v *= 4096;
    return px;
  }

  struct Args {
    int mode = Trace_Dots;
    double px = 1;
    int first = 0;
    double shift = 0;
    uint8_t flag = 0;
    int cursor1 = -1, cursor2 = -1;
    double gain = 1;
  };
  // Draws at (0, -9): the bottom edge of the plot is row 7 of the bitmap.
  void Draw(Canvas& c, const std::vector<int32_t>& lo, const std::vector<int32_t>& hi, const Args& a) {
    Draw_Trace(c, a.mode, 0, -9, lo, hi, static_cast<int>(lo.size()), Ink, a.gain, 0, 0, a.px, a.first,
               a.shift, a.flag, a.cursor1, a.cursor2, record);
  }
  std::string Drawn(const std::vector<int32_t>& codes, const Args& a) {
    Draw(bmp.Canvas, codes, codes, a);
    return Picture(bmp, {{0, '.'}, {Ink, '#'}, {Blend_Color(Ink, Back, 2), 'd'}});
  }

  // Per column of the recorded strokes (full colour): top and bottom row, or nothing.
  static std::vector<std::pair<int, int>> Strokes(const Recording_Canvas& rc, int32_t color = Ink) {
    std::vector<std::pair<int, int>> out;
    for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::Column_Strokes)) {
      if (c.color != color) continue;
      for (size_t i = 0; i + 1 < c.points.size(); i += 2) {
        const int x = c.points[i].x;
        if (static_cast<int>(out.size()) <= x) out.resize(x + 1, {1, 0});
        out[x] = {c.points[i].y, c.points[i + 1].y};
      }
    }
    return out;
  }

  Saved_Plot_Geometry saved;
  Frame_Record record;
  Bitmap bmp;
};

TEST_F(Trace_Test, EachColumnIsOneStrokeFromItsLowestToItsHighestSample) {
  // Two samples a column (the first alone: 0.5 rounds away from zero into column 1).
  EXPECT_EQ(Drawn(Codes({1, 3, 2, 5, 4, 4, 0, 2}), {.px = 0.5}),
            "............\n"
            "............\n"
            "..#.........\n"
            "..##........\n"
            ".#.#........\n"
            ".#.##.......\n"
            "#..#........\n"
            "...#........\n");
}

TEST_F(Trace_Test, VectorsJoinColumnsThatDoNotOverlap) {
  const std::vector<int32_t> codes = Codes({1, 5, 5, 0});
  EXPECT_EQ(Drawn(codes, {.mode = Trace_Dots, .px = 3}),
            "............\n"
            "............\n"
            "...#..#.....\n"
            "............\n"
            "............\n"
            "............\n"
            "#...........\n"
            ".........#..\n");
  bmp.Fill(0);
  // A single point reached by a join is painted by the next join, so the last point stays open.
  EXPECT_EQ(Drawn(codes, {.mode = Trace_Vectors, .px = 3}),
            "............\n"
            "............\n"
            "...####.....\n"
            "..#....#....\n"
            "..#....#....\n"
            ".#......#...\n"
            "#.......#...\n"
            "............\n");
}

// Samples in neighbouring columns are less than a pixel apart: the vector between them is an
// upright step in the later column, from the earlier column's nearer end, so that a square wave
// shows its two levels and no third (a line from column to column would turn halfway up).
TEST_F(Trace_Test, VectorsIntoTheNextColumnAreUprightSteps) {
  EXPECT_EQ(Drawn(Codes({1, 1, 6, 6, 1, 1, 0}), {.mode = Trace_Vectors, .px = 1}),
            "............\n"
            "..###.......\n"
            "..#.#.......\n"
            "..#.#.......\n"
            "..#.#.......\n"
            "..#.#.......\n"
            "###.###.....\n"
            "......#.....\n");
  // A square of 2 and 6 pixels, its edges at every phase against the columns and with up to
  // twelve samples a column: every column begins and ends on one of the two levels.
  std::vector<int32_t> square;
  for (int i = 0; i < 400; ++i) square.push_back((i / 7) % 2 ? 6 * 4096 : 2 * 4096);
  for (const double px : {1.0, 0.9, 0.5, 0.37, 0.25, 0.1, 0.083})
    for (const double shift : {0.0, 0.3, -0.45}) {
      SCOPED_TRACE(testing::Message() << "px " << px << " shift " << shift);
      bmp.Fill(0);
      Draw(bmp.Canvas, square, square, {.mode = Trace_Vectors, .px = px, .shift = shift});
      for (int x = 0; x < bmp.Width(); ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < bmp.Height(); ++y)
          if (static_cast<int32_t>(bmp.Row(y)[x] & 0xFFFFFF) == static_cast<int32_t>(raster::Pixel_Of(Ink))) {
            if (top < 0) top = y;
            bottom = y;
          }
        if (top < 0) continue;
        EXPECT_TRUE((top == 1 || top == 5) && (bottom == 1 || bottom == 5)) << "column " << x << ": " << top << ".."
                                                                            << bottom;
      }
    }
}

TEST_F(Trace_Test, MissingSamplesLeaveTheirColumnAndTheVectorBridgesIt) {
  EXPECT_EQ(Drawn(Codes({2, NS, 2, 6}), {.mode = Trace_Vectors, .px = 3}),
            "............\n"
            "............\n"
            "........#...\n"
            "........#...\n"
            ".......#....\n"
            "#######.....\n"
            "............\n"
            "............\n");
}

TEST_F(Trace_Test, PeakDetectorColumnsSpanFromTheMinimumToTheMaximumArray) {
  Draw(bmp.Canvas, Codes({1, 2, 0}), Codes({3, 2, 4}), {.px = 1});
  EXPECT_EQ(Picture(bmp, {{0, '.'}, {Ink, '#'}}),
            "............\n"
            "............\n"
            "............\n"
            "..#.........\n"
            "#.#.........\n"
            "###.........\n"
            "#.#.........\n"
            "..#.........\n");
}

TEST_F(Trace_Test, FirstIndexAndShiftPlaceTheCurve) {
  // Row 6 holds codes of one pixel.
  auto row6 = [](const std::string& picture) { return picture.substr(6 * 13, 12); };
  // A negative first index starts the curve -first x px pixels to the right. The count runs
  // from the first index: a caller counts the empty start in, else the end is cut.
  const std::vector<int32_t> two = Codes({1, 1});
  for (const auto& [count, row] : {std::pair{4, "....#.#....."}, std::pair{3, "....#......."}}) {
    bmp.Fill(0);
    Draw_Trace(bmp.Canvas, Trace_Dots, 0, -9, two, two, count, Ink, 1, 0, 0, 2, -2, 0, 0, -1, -1, record);
    EXPECT_EQ(row6(Picture(bmp, {{0, '.'}, {Ink, '#'}})), row) << count;
  }
  bmp.Fill(0);
  // The shift moves it left by px x shift: 1.5 px here, a whole 2 to the left with the half
  // back in the sample positions (0.5, 2.5, 4.5 round away from zero to 1, 3, 5).
  EXPECT_EQ(row6(Drawn(Codes({1, 1, 1}), {.px = 2, .shift = 0.75})), ".#.#........");
}

TEST_F(Trace_Test, TheRingSeamIsDimmedAndNoVectorJoinsIntoIt) {
  record.Set_Ring_Record(1);
  struct Case {
    double px;
    int div_x, write_pos, count;
    std::vector<int> dimmed;  // columns drawn dimmed
    int blank;                // the column that opens the span, drawn not at all
  };
  const Case cases[] = {
      {1, 1, 3, 14, {4, 5, 6, 7}, 3},       // sparse: the 5 samples from the write position
      {0.1, 20, 20, 400, {3, 4, 5, 6}, 2},  // dense: a quarter division, 50 samples
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.px);
    Plot_Div_X = c.div_x;
    record.Set_Ring_Write_Pos(c.write_pos);
    const std::vector<int32_t> codes(c.count, 3 * 4096);
    Recording_Canvas rc;
    Draw(rc, codes, codes, {.mode = Trace_Dots, .px = c.px, .flag = 1});
    const auto full = Strokes(rc), dim = Strokes(rc, Blend_Color(Ink, Back, 2));
    for (int x = 0; x <= 11; ++x) {
      const bool is_dim = std::find(c.dimmed.begin(), c.dimmed.end(), x) != c.dimmed.end();
      const bool has_full = x < static_cast<int>(full.size()) && full[x].first <= full[x].second;
      const bool has_dim = x < static_cast<int>(dim.size()) && dim[x].first <= dim[x].second;
      EXPECT_EQ(has_dim, is_dim) << "column " << x;
      EXPECT_EQ(has_full, !is_dim && x != c.blank) << "column " << x;
    }
  }

  // With vectors (samples two columns apart, joined by lines): joins up to the span, none into
  // it (sample 2 at column 4 opens it), dimmed joins inside, a full one out of it.
  Set_Plot(20, 16);
  Plot_Div_X = 1;
  record.Set_Ring_Write_Pos(2);
  const std::vector<int32_t> codes(14, 3 * 4096);
  Recording_Canvas rc;
  Draw(rc, codes, codes, {.mode = Trace_Vectors, .px = 2, .flag = 1});
  std::vector<std::pair<int, int32_t>> joins;  // (end column, colour)
  for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::LineTo)) joins.push_back({c.points[1].x, c.color});
  const int32_t dim = Blend_Color(Ink, Back, 2);
  EXPECT_EQ(joins, (std::vector<std::pair<int, int32_t>>{
                       {8, dim}, {10, dim}, {12, dim}, {2, Ink}, {14, Ink}, {16, Ink}, {18, Ink}, {20, Ink}, {22, Ink}}));
  // Without the flag the record's ring is ignored.
  Recording_Canvas plain;
  Draw(plain, codes, codes, {.mode = Trace_Dots, .px = 1});
  EXPECT_EQ(plain.Of_Kind(Canvas_Call_Kind::Column_Strokes).size(), 1u);
}

TEST_F(Trace_Test, CursorSamplesGetAnOctagon) {
  Recording_Canvas rc;
  // The second cursor sits on a missing sample: no octagon.
  Draw(rc, Codes({1, 2, 3, NS, 5}), Codes({1, 2, 3, NS, 5}), {.px = 2, .cursor1 = 2, .cursor2 = 3});
  const auto polygons = rc.Of_Kind(Canvas_Call_Kind::Polygon);
  ASSERT_EQ(polygons.size(), 1u);
  const int cx = 4, cy = 7 - 3;
  EXPECT_EQ(polygons[0].points, (std::vector<Canvas_Point>{{cx - 3, cy - 1}, {cx - 1, cy - 3}, {cx + 1, cy - 3},
                                                           {cx + 3, cy - 1}, {cx + 3, cy + 1}, {cx + 1, cy + 3},
                                                           {cx - 1, cy + 3}, {cx - 3, cy + 1}}));
  EXPECT_EQ(polygons[0].pen.Color, Ink);
  EXPECT_EQ(polygons[0].brush.Color, Back);
  EXPECT_EQ(polygons[0].brush.Style, Brush_Style::Solid);
}

TEST_F(Trace_Test, SinXOverXOnlyAtFastRatesAndEnoughPixelsPerSample) {
  struct Case {
    int mode;
    int64_t period;
    double px;
    bool sinc;
  };
  const Case cases[] = {
      {Trace_Sinc, 5000, 10, true},
      {Trace_Sinc, 5001, 10, false},   // too slow a sample rate
      {Trace_Sinc, 5000, 0.89, false},  // too many samples a pixel
      {Trace_Vectors, 5000, 10, false},
  };
  const std::vector<int32_t> trace = {0, 32768, 8192, 40000, 20000};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.period << " " << c.px);
    record.Set_Sample_Period_Ps(c.period);
    Sinc_Used = 0;
    Recording_Canvas rc;
    Draw(rc, trace, trace, {.mode = c.mode, .px = c.px, .gain = 1});
    EXPECT_EQ(Sinc_Used, c.sinc ? 1 : 0);
    if (!c.sinc) continue;
    // At 10 pixels a sample every column holds one tenth: each join ends on the interpolated
    // value of its column.
    int checked = 0;
    for (const Canvas_Call& call : rc.Of_Kind(Canvas_Call_Kind::LineTo)) {
      const int x = call.points[1].x;
      if (x % 10 == 0) continue;
      const int32_t v = Sinc_Interpolate(trace, x / 10, x % 10, static_cast<int>(trace.size()));
      EXPECT_EQ(call.points[1].y, 7 - static_cast<int>(std::lround(v * Plot_Y_Scale))) << "column " << x;
      ++checked;
    }
    EXPECT_GE(checked, 9);
  }
}

TEST_F(Trace_Test, ColumnsEndOneBeyondTheRightEdge) {
  const std::vector<int32_t> codes(100, 4096);
  for (const auto& [shift, last] : {std::pair{0.0, 11}, std::pair{-3.0, 8}}) {
    Recording_Canvas rc;
    Draw(rc, codes, codes, {.px = 1, .shift = shift});
    const auto strokes = Strokes(rc);
    const int x0 = static_cast<int>(-shift);  // the curve moves right by -shift pixels
    ASSERT_EQ(static_cast<int>(strokes.size()), x0 + last + 1) << shift;
  }
}

TEST_F(Trace_Test, HostileArgumentsDrawNothingOrStayInRange) {
  struct Case {
    const char* name;
    Args args;
    int count;
    int32_t code;
    int32_t ring_pos;
    bool draws;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"zero px", {.px = 0}, 5, 4096, 0, false},
      {"negative px", {.px = -1}, 5, 4096, 0, false},
      {"NaN px", {.px = nan}, 5, 4096, 0, false},
      {"infinite px", {.px = inf}, 5, 4096, 0, false},
      {"count beyond the arrays", {.px = 0.01}, INT32_MAX, 4096, 0, true},
      {"negative count", {.px = 1}, -5, 4096, 0, false},
      {"first index INT_MIN", {.px = 1, .first = INT32_MIN}, 5, 4096, 0, false},
      {"first index INT_MAX", {.px = 1, .first = INT32_MAX}, 5, 4096, 0, false},
      {"huge px", {.px = 1e300}, 5, 4096, 0, true},
      {"tiny px", {.px = 1e-300}, 5, 4096, 0, true},
      {"huge shift", {.px = 1, .shift = 1e300}, 5, 4096, 0, true},
      {"NaN shift", {.px = 1, .shift = nan}, 5, 4096, 0, true},
      {"NaN gain", {.px = 1, .gain = nan}, 5, 4096, 0, false},
      {"infinite gain", {.px = 1, .gain = inf}, 5, 4096, 0, true},
      {"huge gain", {.px = 1, .gain = DBL_MAX}, 5, INT32_MIN, 0, true},
      {"ring at INT_MAX", {.px = 1, .flag = 1}, 5, 4096, INT32_MAX, true},
      {"ring at INT_MIN", {.px = 1, .flag = 1}, 5, 4096, INT32_MIN, true},
      {"cursors far out", {.px = 1, .cursor1 = INT32_MIN, .cursor2 = INT32_MAX}, 5, 4096, 0, true},
  };
  record.Set_Ring_Record(1);
  const std::vector<int32_t> codes(5, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> trace = codes;
    trace.assign(5, c.code);
    record.Set_Ring_Write_Pos(c.ring_pos);
    Recording_Canvas rc;
    Draw_Trace(rc, c.args.mode, 0, -9, trace, trace, c.count, Ink, c.args.gain, 0, 0, c.args.px, c.args.first,
               c.args.shift, c.args.flag, c.args.cursor1, c.args.cursor2, record);
    EXPECT_EQ(!rc.Calls.empty(), c.draws);
    for (const Canvas_Call& call : rc.Calls)
      for (const Canvas_Point& p : call.points) {
        EXPECT_LE(std::abs(int64_t{p.x}), int64_t{1} << 30);
        EXPECT_LE(std::abs(int64_t{p.y}), int64_t{1} << 30);
      }
    // The same on pixels, where the rasteriser clips what lies outside.
    Draw_Trace(bmp.Canvas, c.args.mode, 0, -9, trace, trace, c.count, Ink, c.args.gain, 0, 0, c.args.px,
               c.args.first, c.args.shift, c.args.flag, c.args.cursor1, c.args.cursor2, record);
  }
}

// The strokes of dots (mode 0) against the columns computed sample by sample as the drawing is
// defined: whatever run of samples lands in a column, its stroke spans their scaled extremes.
TEST_F(Trace_Test, ColumnsAgreeWithTheSampleBySampleDefinition) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> px_of(0.01, 3.0), shift_of(-2, 2);
  std::uniform_int_distribution<int> first_of(-30, 60), code_of(0, 65535), pick(0, 9);
  const double gains[] = {1, -1, 0.37, 24, -3.5};
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 1 + pick(rng) * 40;
    std::vector<int32_t> lo(n), hi(n);
    for (int i = 0; i < n; ++i) {
      lo[i] = pick(rng) == 0 ? NS : code_of(rng);
      hi[i] = pick(rng) == 0 ? NS : (lo[i] == NS ? code_of(rng) : lo[i] + pick(rng) * 300);
    }
    const double px = px_of(rng), shift = shift_of(rng), gain = gains[trial % 5];
    const int first = first_of(rng), fz = 30000, sz = 20000;

    // The definition.
    const double s = px * shift;
    const int64_t s_int = std::llround(s);
    const double s_frac = s - static_cast<double>(s_int);
    std::vector<int64_t> cmin(21, INT64_MAX), cmax(21, INT64_MIN);
    auto y_of = [&](int32_t v) {
      return static_cast<int64_t>(std::llround(((static_cast<double>(v) - fz) * gain + sz) * Plot_Y_Scale));
    };
    for (int64_t k = first < 0 ? -int64_t{first} * 10 : 0; k < int64_t{n} * 10; k += 10) {
      const int64_t x = std::max<int64_t>(0, std::llround(static_cast<double>(k) * px * 0.1 - s_frac));
      const int64_t i = first + k / 10;
      if (x > 20 || i >= n) break;
      if (lo[i] != NS) cmin[x] = std::min(cmin[x], y_of(lo[i]));
      if (hi[i] != NS) cmax[x] = std::max(cmax[x], y_of(hi[i]));
      if (x > 10 + s_int) break;
    }
    // Painted rows per screen column: from the lower value up to one past the upper one.
    std::map<int64_t, std::pair<int64_t, int64_t>> expected, drawn;
    const int64_t Y = 16, X = -s_int;
    for (int x = 0; x <= 20; ++x) {
      if (cmin[x] == INT64_MAX || cmax[x] == INT64_MIN) continue;
      const auto stroke = cmin[x] <= cmax[x] ? std::pair(Y - cmax[x], Y - cmin[x]) : std::pair(Y - cmin[x], Y - cmax[x] - 2);
      if (stroke.first <= stroke.second) expected[X + x] = stroke;
    }
    Recording_Canvas rc;
    Draw_Trace(rc, Trace_Dots, 0, 0, lo, hi, n, Ink, gain, fz, sz, px, first, shift, 0, -1, -1, record);
    for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::Column_Strokes))
      for (size_t i = 0; i + 1 < c.points.size(); i += 2)
        if (c.points[i].y <= c.points[i + 1].y) drawn[c.points[i].x] = {c.points[i].y, c.points[i + 1].y};
    ASSERT_EQ(drawn, expected) << "px " << px << " first " << first << " shift " << shift << " gain " << gain;
  }
}

}  // namespace
