// The analyser views: the Smith chart's grid, labels and trace, the graphs' curves and scales,
// and the marker readouts, on sweeps of loads and networks whose answers are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "display/analyser_graphs.h"
#include "display/analyser_readouts.h"
#include "display/screen_text.h"
#include "display/services.h"
#include "display/smith_chart.h"
#include "painter_fixture.h"
#include "platform/numbers.h"
#include "support/recording_canvas.h"

namespace {

using C = std::complex<double>;
constexpr double Two_Pi = 2 * std::numbers::pi;

// Series RLC of the simulator's example: resonance at 50.33 kHz, R 25 ohm.
constexpr double R_Load = 25, L_Load = 1e-3, C_Load = 10e-9;
// At 28 kHz this gives about 25 - j392.5 ohm. The real part is the same at all frequencies, so the
// tests can expect Rs = 25 at whichever point they read.
C Rlc(double f) { return {R_Load, Two_Pi * f * L_Load - 1 / (Two_Pi * f * C_Load)}; }
C Gamma_50(C z) { return (z - 50.0) / (z + 50.0); }
// Band-pass of the simulator's example, as the network analyser reads it calibrated on a
// through (whose reading is 253/640: 0 dB).
C Band_Pass(double f) { return 1.0 / C(1, 5 * (f / 50e3 - 50e3 / f)) * (253.0 / 640.0); }

// Fixture that places a synthetic sweep in the shared frame record and sample arrays, then checks
// the drawing and readout functions that read them. Sweep has to run before those calls. The menu
// checks, marker positions and scales are shared state too, so within a test each step builds on
// what the earlier ones left set.
class Analyser_View_Test : public Painter_Test {
 protected:
  static constexpr int N = 500;                  // points: marker x = 10 x index
  static constexpr double Start = 10e3, Span = 90e3;

  // Points are 180 Hz apart: point 100 is 28 kHz and point 499 is 99.82 kHz. The end of the span,
  // 100 kHz, is not itself a point.
  static double Freq(int i) { return Start + i * Span / N; }

  // A finished sweep of N points, kind 1 (network) or 2 (antenna), `done` of them measured.
  void Sweep(int kind, const std::function<C(double)>& point, int done = N) {
    Frame_Record& r = Acq_Frame_Info;
    r.Set_Analyser_Kind(kind);
    r.Set_Acq_Frame_Points(N);
    // A count below the frame's number of points stands for a sweep still in progress; the
    // readouts must then refuse points at or past this count.
    r.Set_Analog_Count(done);
    r.Set_Trig_Index(0);
    // The record holds frequencies in millihertz, so 10 kHz is stored as 10000000.
    r.Set_Sweep_Start_mHz(static_cast<int64_t>(Start * 1000));
    r.Set_Sweep_Span_mHz(static_cast<int64_t>(Span * 1000));
    r.Set_A1_Scale(static_cast<int32_t>(A1_Sens_uV));
    for (int i = 0; i < N; ++i) {
      // Points not yet measured get 1e30 in both parts, so code that reads past the count yields a
      // wildly wrong value instead of a plausible one.
      const C g = i < done ? point(Freq(i)) : C(1e30, 1e30);
      Analyser_Re[i] = g.real();
      Analyser_Im[i] = g.imag();
    }
    // The checked analyser must match the kind of the frame, otherwise no curves are drawn. Both
    // items are set here so that a test can sweep one kind after the other.
    f->Menu_NA.Set_Checked(kind == 1);
    f->Menu_AA.Set_Checked(kind == 2);
    NA_AA_Mode = 1;
  }
  static int Marker_At(int i) { return i * 5000 / N; }
  // The resonance falls at 224.05 point steps and rounds to point 224, at 50.32 kHz, just below
  // f0. Tests that need an inductive reactance therefore use the next point, 225, at 50.5 kHz.
  static int Resonance_Index() {
    const double f0 = 1 / (Two_Pi * std::sqrt(L_Load * C_Load));
    return static_cast<int>(std::lround((f0 - Start) * N / Span));
  }

  // f_left is the frequency at the left edge of the view. It matters when View_Start is moved: the
  // caller must then pass the frequency of that point, or values that depend on frequency, such as
  // Ls, come out wrong.
  std::vector<Analyser_Readout> Readouts(double f_left = Start) {
    std::vector<Analyser_Readout> out;
    Analyser_Marker_Readouts(*f, {f_left, Span}, out);
    return out;
  }
  // The value shown under a label ("" when the label is not there).
  static std::string Value(const std::vector<Analyser_Readout>& rs, std::string_view label) {
    for (const Analyser_Readout& r : rs)
      if (r.label == label) return r.value;
    return "<none>";
  }
  static std::string Ohms(double v) { return Format_Value_Unit(v, 5, -3, false); }
};

// ---- Smith chart -------------------------------------------------------------------------------

TEST_F(Analyser_View_Test, SmithChartLabelsAreOhmsOfTheReference) {
  // The grid values are 0.2, 0.5, 1, 2 and 5 times the reference, so 75 ohm gives 15, 37.5, 75,
  // 150 and 375. The comparison includes the drawing order: reactance pairs first, then 0 and Inf,
  // then the resistances.
  const struct {
    double r0;
    std::vector<std::string> labels;
  } cases[] = {
      {50, {"j10", "-j10", "j25", "-j25", "j50", "-j50", "j100", "-j100", "j250", "-j250", "0", "Inf", "10", "25",
            "50", "100", "250"}},
      {75, {"j15", "-j15", "j37.5", "-j37.5", "j75", "-j75", "j150", "-j150", "j375", "-j375", "0", "Inf", "15",
            "37.5", "75", "150", "375"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r0);
    Recording_Canvas rc;
    Draw_Smith_Chart(rc, c.r0);
    EXPECT_EQ(rc.Texts(), c.labels);
    for (const Canvas_Call& t : rc.Of_Kind(Canvas_Call_Kind::TextOut)) EXPECT_EQ(t.font.Color, Color_Grid_Frame);
  }
}

TEST_F(Analyser_View_Test, SmithChartGridGeometry) {
  // In the two wide plots the radius is half the height. In the 200 pixel wide one the width
  // limits it: 90 is half the width less 10 pixels.
  const struct {
    int w, h, radius;
  } plots[] = {{500, 256, 128}, {200, 256, 90}, {1620, 768, 384}};
  for (const auto& p : plots) {
    SCOPED_TRACE(testing::Message() << p.w << " x " << p.h);
    Set_Plot(p.w, p.h, 33, 29);
    const int cx = 33 + p.w / 2, cy = 29 + p.h / 2, R = p.radius;
    Recording_Canvas rc;
    Draw_Smith_Chart(rc, 50);
    const auto ellipses = rc.Of_Kind(Canvas_Call_Kind::Ellipse);
    ASSERT_EQ(ellipses.size(), 7u);  // the filled unit circle, five resistance circles, its outline
    EXPECT_EQ(ellipses[0].points, (std::vector<Canvas_Point>{{cx - R, cy - R}, {cx + R, cy + R}}));
    EXPECT_EQ(ellipses[0].brush.Style, Brush_Style::Solid);
    EXPECT_EQ(ellipses[0].brush.Color, Color_Background);
    // The outline repeats the unit circle after the grid. Its clear brush matters: a solid one
    // would paint over the circles already drawn.
    EXPECT_EQ(ellipses[6].points, ellipses[0].points);
    EXPECT_EQ(ellipses[6].brush.Style, Brush_Style::Clear);
    EXPECT_EQ(ellipses[6].color, Color_Grid_Frame);
    for (int k = 1; k <= 5; ++k) {  // every resistance circle touches the unit circle's right end
      EXPECT_EQ(ellipses[k].points[1].x, cx + R);
      EXPECT_EQ(ellipses[k].color, Color_Grid);
    }
    // On a unit radius the circle for resistance r has its centre at r / (1 + r) and radius 1 / (1
    // + r). For r = 1 both are 0.5, so it reaches from the chart's centre to the right end.
    EXPECT_EQ(ellipses[3].points[0].x, cx);  // r = 1 passes through the centre
    // Every reactance arc stays inside the unit circle.
    for (const Canvas_Call& l : rc.Of_Kind(Canvas_Call_Kind::LineTo))
      for (const Canvas_Point q : l.points) EXPECT_LE(std::hypot(q.x - cx, q.y - cy), R + 1.0);
    // Every label lies on the plot, where the overlay's border does not cover it.
    for (const Canvas_Call& t : rc.Of_Kind(Canvas_Call_Kind::TextOut)) {
      const Canvas_Point q = t.points[0];
      SCOPED_TRACE(t.text);
      EXPECT_GE(q.x, Plot_Left);
      EXPECT_LE(q.x + rc.TextWidth(t.text), Plot_Left + Plot_Width);
      EXPECT_GE(q.y, Plot_Top);
      // With a negative font height, the GDI convention for character height, subtracting it moves
      // down from the text's top to its bottom edge.
      EXPECT_LE(q.y - t.font.Height, Plot_Top + Plot_Height);
    }
  }
}

// The call passes six points with a break at index 3 and the marker on index 2. Screen y grows
// downwards, so a positive imaginary part lies above the centre: (0, 1) maps to cy - R.
TEST_F(Analyser_View_Test, SmithTracePointsBreakAndMarker) {
  const int cx = Plot_Left + Plot_Width / 2, cy = Plot_Top + Plot_Height / 2, R = Plot_Height / 2;
  const Complex g[] = {{0, 0}, {1, 0}, {0, 1}, {-0.5, -0.5}, {1e9, -1e9}, {std::nan(""), 0}};
  Recording_Canvas rc;
  Draw_Smith_Trace(rc, g, 6, 3, Color_AA_SWR, 2);
  const auto lines = rc.Of_Kind(Canvas_Call_Kind::Polyline);
  ASSERT_EQ(lines.size(), 2u);  // the sweep's old and new parts are not joined
  EXPECT_EQ(lines[0].points, (std::vector<Canvas_Point>{{cx, cy}, {cx + R, cy}, {cx, cy - R}}));
  EXPECT_EQ(lines[1].points[0], (Canvas_Point{cx - R / 2, cy + R / 2}));
  EXPECT_EQ(lines[1].points[1], (Canvas_Point{16383, 16383}));  // clamped, not overflowed
  EXPECT_EQ(lines[1].points[2], (Canvas_Point{cx, cy}));        // NaN: the centre
  EXPECT_EQ(lines[0].color, Color_AA_SWR);
  const auto marks = rc.Of_Kind(Canvas_Call_Kind::Polygon);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].points[0], (Canvas_Point{cx - 3, cy - R - 1}));

  // No points and marker index -1 must produce no canvas call at all, not even an empty line or a
  // marker.
  Recording_Canvas none;
  Draw_Smith_Trace(none, g, 0, -1, Color_AA_SWR, 0);
  EXPECT_TRUE(none.Calls.empty());
}

TEST_F(Analyser_View_Test, SmithModeRenormalisesToTheReference) {
  // A 75 ohm load on the 75 ohm chart sits in the centre; the trace ends where the sweep is.
  Sweep(2, [](double) { return Gamma_50(75); }, 300);
  f->Menu_Smith_Chart.Set_Checked(true);
  AA_R0 = 75;
  Recording_Canvas rc;
  Draw_Analyser_Curves(*f, rc);
  // The drawing call fills AA_Gamma, so it has to come before these checks. The sweep holds 25/125
  // = 0.2 against 50 ohm, which becomes 0 against 75.
  EXPECT_NEAR(AA_Gamma[0].Abs(), 0, 1e-12);
  EXPECT_NEAR(AA_Gamma[299].Abs(), 0, 1e-12);
  const auto lines = rc.Of_Kind(Canvas_Call_Kind::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  // Just the 300 measured points are joined, in one unbroken line; the 200 that still hold 1e30
  // must not appear.
  EXPECT_EQ(lines[0].points.size(), 300u);
  EXPECT_TRUE(rc.Of_Kind(Canvas_Call_Kind::Column_Strokes).empty());  // no graphs
}

// ---- Graphs and scales -------------------------------------------------------------------------

TEST_F(Analyser_View_Test, CurvesAreDrawnInTheirOrderAndColours) {
  // Reduces the column strokes to a list of curve colours in drawing order. Neighbouring calls of
  // one colour count as one curve, so a curve drawn in several pieces is listed once.
  auto colours = [&] {
    Recording_Canvas rc;
    Draw_Analyser_Curves(*f, rc);
    std::vector<int32_t> out;
    for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::Column_Strokes))
      if (out.empty() || out.back() != c.color) out.push_back(c.color);
    return out;
  };
  Sweep(2, [](double fr) { return Gamma_50(Rlc(fr)); });
  // Defaults: graph 1 SWR, graph 2 Rs, graph 3 Xs: Xs, Rs, then SWR on top.
  EXPECT_EQ(colours(), (std::vector<int32_t>{Color_AA_Xs, Color_AA_Rs, Color_AA_SWR}));
  f->Menu_AA_G2_Xp.Set_Checked(true);
  f->Menu_AA_G3_Ph.Set_Checked(true);
  f->Menu_AA_G1_Off.Set_Checked(true);
  // The order goes by quantity, not by graph number: here Xp of graph 2 comes before the phase of
  // graph 3, whereas in the defaults Xs of graph 3 came before Rs of graph 2. The antenna phase
  // shares the network phase's colour.
  EXPECT_EQ(colours(), (std::vector<int32_t>{Color_AA_Xp, Color_NA_Phase}));

  Sweep(1, Band_Pass);
  f->Menu_NA_Phase.Set_Checked(true);
  EXPECT_EQ(colours(), (std::vector<int32_t>{Color_NA_Phase, Color_NA_Ampl}));
  // A frame of the other analyser draws nothing.
  f->Menu_NA.Set_Checked(false);
  f->Menu_AA.Set_Checked(true);
  EXPECT_EQ(colours(), std::vector<int32_t>{});
}

// Checks real pixels instead of recorded calls, so the scaling, the column placement and the
// rasteriser are tested together.
TEST_F(Analyser_View_Test, AmplitudeCurvePeaksAtTheBandPassCentre) {
  Sweep(1, Band_Pass);
  Bitmap bmp;
  bmp.Set_Size(Plot_Left + Plot_Width + 10, Plot_Top + Plot_Height + 10);
  Draw_Analyser_Curves(*f, bmp.Canvas);
  // 0 dB at 10 dB/div lies one division below the top: the curve's highest pixel is there, at
  // the centre frequency's column.
  int best_y = 1 << 30, first_x = -1, last_x = -1;
  // Rows are scanned from the top, so the first row with a pixel of the curve's colour fixes
  // best_y and later rows no longer pass the test. first_x and last_x then bound the curve's
  // pixels in that row. The mask drops the top byte, which is not part of the colour compared.
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if ((bmp.Row(y)[x] & 0xFFFFFFu) == raster::Pixel_Of(Color_NA_Ampl) && y <= best_y) {
        if (y < best_y) first_x = x;
        best_y = y;
        last_x = x;
      }
  EXPECT_NEAR(best_y, Plot_Top + Plot_Height / 8, 1);
  // The rounded peak covers several columns, so its middle is compared with the expected position:
  // (50 - 10) / 90 = 0.444 of the plot's width.
  EXPECT_NEAR((first_x + last_x) / 2.0, Plot_Left + (50e3 - Start) / Span * Plot_Width, 2);
}

TEST_F(Analyser_View_Test, AxisLabels) {
  // Labels are listed from the top down, with the quantity's name last where the axis has one.
  // There are eight divisions: |Z| to 80 ohm steps by 10, while Rs runs from -80 to 80 and steps
  // by 20. Where the name is drawn, the value at the very top is left out. One prefix serves a
  // whole axis, hence "0m" and "0.0k".
  const struct {
    const char* name;
    std::function<void(Canvas&)> draw;
    std::vector<std::string> labels;
  } cases[] = {
      {"dB", [](Canvas& c) { Draw_dB_Axis(c, 10, false, 1); },
       {"10", "0", "-10", "-20", "-30", "-40", "-50", "-60", "-70"}},
      {"linear", [](Canvas& c) { Draw_dB_Axis(c, 0, false, 1); },
       {"1.6", "1.4", "1.2", "1.0", "0.8", "0.6", "0.4", "0.2", "0.0"}},
      {"return loss", [](Canvas& c) { Draw_dB_Axis(c, 10, true, 1); },
       {"-10", "-20", "-30", "-40", "-50", "-60", "-70", "-80", "R.L."}},
      {"phase", [](Canvas& c) { Draw_Phase_Axis(c, 1, 0); },
       {"135", "90", "45", "0", "-45", "-90", "-135", "-180", "Ph."}},
      {"SWR 1..9", [](Canvas& c) { Draw_SWR_Axis(c, 8, 1); }, {"8", "7", "6", "5", "4", "3", "2", "1", "SWR"}},
      {"SWR 1..1.08", [](Canvas& c) { Draw_SWR_Axis(c, 0.08, 1); },
       {"1.07", "1.06", "1.05", "1.04", "1.03", "1.02", "1.01", "1.00", "SWR"}},
      {"Q 0..800", [](Canvas& c) { Draw_Q_Axis(c, 800, 1); },
       {"700", "600", "500", "400", "300", "200", "100", "0", "Q"}},
      {"|Z| 80 ohm", [](Canvas& c) { Draw_Z_Axis(c, 80, "|Z|", 1, 0); },
       {"70", "60", "50", "40", "30", "20", "10", "0", "|Z|"}},
      {"Rs 80 ohm", [](Canvas& c) { Draw_Ohm_Axis(c, 80, "Rs", 1, 1); },
       {"60", "40", "20", "0", "-20", "-40", "-60", "-80", "Rs"}},
      {"Xs 80 mOhm", [](Canvas& c) { Draw_Ohm_Axis(c, 0.08, "Xs", 1, 2); },
       {"60m", "40m", "20m", "0m", "-20m", "-40m", "-60m", "-80m", "Xs"}},
      {"|Z| 2.4 kOhm", [](Canvas& c) { Draw_Z_Axis(c, 2400, "|Z|", 1, 0); },
       {"2.1k", "1.8k", "1.5k", "1.2k", "0.9k", "0.6k", "0.3k", "0.0k", "|Z|"}},
  };
  for (const auto& c : cases) {
    // A new canvas for each case, since recorded texts accumulate.
    Recording_Canvas rc;
    c.draw(rc);
    EXPECT_EQ(rc.Texts(), c.labels) << c.name;
  }
}

TEST_F(Analyser_View_Test, GraphTwoAndThreeScalesShareTheLeftBorder) {
  Recording_Canvas rc;
  Draw_Ohm_Axis(rc, 80, "Rs", 1, 1);
  Draw_Ohm_Axis(rc, 80, "Xs", 2, 2);
  const auto texts = rc.Of_Kind(Canvas_Call_Kind::TextOut);
  // Two axes of nine texts: eight values and the name. Index i and i + 9 are thus the same row of
  // the two scales, which lets the loop compare their heights.
  ASSERT_EQ(texts.size(), 18u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_LT(texts[i].points[0].y, texts[i + 9].points[0].y) << "graph 2 above graph 3";
    EXPECT_LT(texts[i].points[0].x, Plot_Left);  // left of the plot
  }
}

// ---- Marker readouts ---------------------------------------------------------------------------

TEST_F(Analyser_View_Test, SmithTableAtTheResonance) {
  Sweep(2, [](double fr) { return Gamma_50(Rlc(fr)); });
  f->Menu_Smith_Chart.Set_Checked(true);
  f->Menu_Markers_1.Set_Checked(true);
  const int i = Resonance_Index() + 1;  // the first point above the resonance
  // In the Smith view the point comes from View_Start, not from the marker, and Readouts is given
  // the matching frequency.
  View_Start = i;                       // the scroll bar picks the point
  const C z = Rlc(Freq(i));
  const auto rs = Readouts(Freq(i));
  // At 50.5 kHz the load is about 25 + j2.14 ohm. That small reactance raises the SWR from 2 to
  // about 2.005, which still prints as 2.00.
  EXPECT_EQ(Value(rs, "SWR = "), "2.00");
  EXPECT_EQ(Value(rs, "R.L. = "), Format_Fixed(20 * std::log10(std::abs(Gamma_50(z))), 2) + " dB");
  EXPECT_EQ(Value(rs, "Rs = "), Ohms(25));
  EXPECT_EQ(Value(rs, "Xs = "), Ohms(z.imag()));
  EXPECT_EQ(Value(rs, "|Z| = "), Ohms(std::abs(z)));
  // Above the resonance the residual reactance is inductive.
  ASSERT_GT(z.imag(), 0);
  // The reactance is turned into nanohenries: 2.14 ohm at 50.5 kHz is about 6750 nH. This is the
  // inductance left over after the capacitor's share, not the load's 1 mH.
  EXPECT_EQ(Value(rs, "Ls = "), Format_Value_Unit(z.imag() / (Two_Pi * Freq(i)) * 1e9, 4, -3, false));
  for (const Analyser_Readout& r : rs) {
    EXPECT_EQ(r.color, Color_Grid_Frame);
    EXPECT_EQ(r.label_color, Color_AA_SWR);
  }
  // Open end: SWR out of range; a point not yet swept: nothing.
  Sweep(2, [](double) { return C(1, 0); }, 10);
  // Point 5 is within the ten measured points and point 20 below is not. The two cases differ: an
  // open end blanks the SWR alone of the two values checked, a missing point blanks all of them.
  View_Start = 5;
  EXPECT_EQ(Value(Readouts(), "SWR = "), "...");
  // An open end has rho held at 0.9999, about -0.0009 dB, and it must print without a minus sign.
  EXPECT_EQ(Value(Readouts(), "R.L. = "), "0.00 dB");
  View_Start = 20;
  for (const Analyser_Readout& r : Readouts()) EXPECT_EQ(r.value, "...") << r.label;
}

TEST_F(Analyser_View_Test, ReadoutsStandInTheTextGrid) {
  Sweep(2, [](double fr) { return Gamma_50(Rlc(fr)); });
  f->Menu_Markers_1.Set_Checked(true);
  Marker_x = Marker_At(100);
  const Screen_Text_Layout g = Make_Screen_Text_Layout(*f);
  Recording_Canvas rc;
  Draw_Screen_Text(*f, rc);
  // Each readout whole in the marker colour, its label again in the graph's colour.
  auto at = [&](std::string_view prefix) {
    // Finds the first text that starts with the prefix and is longer than it, which skips the
    // second drawing of the bare label. The loop stops one short of the end so that a found k also
    // has a k + 1; the list's size means not found.
    for (size_t k = 0; k + 1 < rc.Calls.size(); ++k) {
      const Canvas_Call& c = rc.Calls[k];
      if (c.kind == Canvas_Call_Kind::TextOut && c.text.starts_with(prefix) && c.text.size() > prefix.size())
        return k;
    }
    return rc.Calls.size();
  };
  // The offset of 2.5 divisions is truncated to whole pixels at each step, not once at the end.
  // From column 0 with divisions of 25 pixels, two steps give 62 and then 124, where a single step
  // of five divisions would give 125.
  const struct {
    const char* label;
    int x;
    int32_t label_color;
  } cells[] = {{"SWR = ", g.Col_L, Color_AA_SWR},
               {"Rs = ", g.Col[0], Color_AA_Rs},
               {"Xs = ", static_cast<int>(g.Col[0] + Plot_Div_X * 2.5), Color_AA_Xs},
               {"Cs = ", static_cast<int>(static_cast<int>(g.Col[0] + Plot_Div_X * 2.5) + Plot_Div_X * 2.5),
                Color_AA_Xs}};
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell.label);
    const size_t k = at(cell.label);
    ASSERT_LT(k, rc.Calls.size());
    EXPECT_EQ(rc.Calls[k].points[0], (Canvas_Point{cell.x, g.Row_3}));
    EXPECT_EQ(rc.Calls[k].font.Color, Color_Markers);
    const Canvas_Call& label = rc.Calls[k + 1];
    EXPECT_EQ(label.text, cell.label);
    EXPECT_EQ(label.points[0], rc.Calls[k].points[0]);
    EXPECT_EQ(label.font.Color, cell.label_color);
  }
  // The Smith chart's table on Row_2 and Row_3 in the grid-frame colour.
  f->Menu_Smith_Chart.Set_Checked(true);
  View_Start = Resonance_Index() + 1;
  Recording_Canvas smith;
  Draw_Screen_Text(*f, smith);
  // The search lambda holds rc by reference, so copying the second recording into it makes the
  // same search work on the Smith chart's texts.
  rc = smith;
  const size_t k = at("SWR = ");
  ASSERT_LT(k, rc.Calls.size());
  EXPECT_EQ(rc.Calls[k].text, "SWR = 2.00");
  EXPECT_EQ(rc.Calls[k].points[0], (Canvas_Point{g.Col_L, g.Row_2}));
  EXPECT_EQ(rc.Calls[k].font.Color, Color_Grid_Frame);
  EXPECT_EQ(rc.Calls[k + 1].font.Color, Color_AA_SWR);
}

TEST_F(Analyser_View_Test, GraphReadoutsFollowTheMarkers) {
  Sweep(2, [](double fr) { return Gamma_50(Rlc(fr)); });
  f->Menu_Markers_1.Set_Checked(true);
  const int i = 100;  // 28 kHz: capacitive
  Marker_x = Marker_At(i);
  const C z = Rlc(Freq(i));
  const double rho = std::abs(Gamma_50(z));
  auto rs = Readouts();
  // Stops the test on a wrong count, because the entries are indexed directly below. The order is
  // graph 1, then Rs, then Xs followed by its equivalent component.
  ASSERT_EQ(rs.size(), 4u);
  EXPECT_EQ(rs[0].label, "SWR = ");
  EXPECT_EQ(rs[0].value, Format_Fixed((1 + rho) / (1 - rho), 2));
  EXPECT_EQ(rs[0].column, Readout_Column::L);
  EXPECT_EQ(rs[1].label, "Rs = ");
  EXPECT_EQ(rs[1].value, Ohms(25));
  EXPECT_EQ(rs[1].label_color, Color_AA_Rs);
  EXPECT_EQ(rs[2].label, "Xs = ");
  EXPECT_EQ(rs[2].value, Ohms(z.imag()));
  EXPECT_EQ(rs[3].label, "Cs = ");
  // The minus sign turns the negative reactance into a positive capacitance in picofarads: about
  // -392.5 ohm at 28 kHz gives roughly 14480 pF.
  EXPECT_EQ(rs[3].value, Format_Value_Unit(-1e12 / (Two_Pi * Freq(i) * z.imag()), 3, -3, false));
  for (int k = 1; k <= 3; ++k) {  // graphs 2 and 3 from Col_0 on, 2.5 divisions apart
    EXPECT_EQ(rs[k].column, Readout_Column::C0);
    EXPECT_EQ(rs[k].shift, k - 1);
  }
  f->Menu_AA_G1_Q.Set_Checked(true);
  EXPECT_EQ(Value(Readouts(), "Q = "), Format_Fixed(std::fabs(z.imag()) / 25, 1));
  f->Menu_AA_G1_RL.Set_Checked(true);
  EXPECT_EQ(Value(Readouts(), "R.L. = "), Format_Fixed(20 * std::log10(rho), 2) + " dB");

  // Two markers: differences.
  f->Menu_Markers_2.Set_Checked(true);
  f->Menu_Markers_1.Set_Checked(false);
  f->Menu_AA_G1_SWR.Set_Checked(true);
  // Marker 1 is put on the later point, 82 kHz, and marker 2 on 28 kHz. The differences are
  // magnitudes, about 714 ohm for Xs, so the order of the markers must not show in them. Rs is 25
  // ohm at both, hence 0.
  Marker1_x = Marker_At(400);
  Marker2_x = Marker_At(100);  // swapped to the order of the points
  const C z2 = Rlc(Freq(400));
  rs = Readouts();
  EXPECT_EQ(Value(rs, "dXs = "), Ohms(std::fabs(z2.imag() - z.imag())));
  EXPECT_EQ(Value(rs, "dRs = "), Ohms(0));
  EXPECT_EQ(Value(rs, "Cs = "), "<none>");  // the component needs one marker

  // Markers beyond the points swept so far: "..." while tracking.
  Sweep(2, [](double fr) { return Gamma_50(Rlc(fr)); }, 200);
  // With 200 points measured, marker 2 at point 100 has data but marker 1 at point 400 does not.
  // One missing end is enough to blank all the readouts.
  for (const Analyser_Readout& r : Readouts()) EXPECT_EQ(r.value, "...") << r.label;
}

// With tracking off the values come from the marker's height and the scales, not from the sweep.
// Marker_y counts down from the top of 65536, so 16384 is at 0.75 of the height: SWR 1 + 0.75 x 8
// = 7, |Z| 0.75 x 80 = 60, phase -180 + 0.75 x 360 = 90.
TEST_F(Analyser_View_Test, WithoutTrackingTheCursorHeightIsRead) {
  Sweep(2, [](double fr) { return Gamma_50(Rlc(fr)); });
  IQ_Markers = 0;
  f->Menu_Markers_1.Set_Checked(true);
  f->Menu_AA_G2_Z.Set_Checked(true);
  f->Menu_AA_G3_Ph.Set_Checked(true);
  Marker_y = 16384;  // three quarters up
  AA_SWR_Scale = 8;
  AA_Imp_Scale = 80;
  const auto rs = Readouts();
  EXPECT_EQ(Value(rs, "SWR = "), "7.00");
  EXPECT_EQ(Value(rs, "|Z| = "), Ohms(60));
  EXPECT_EQ(Value(rs, "Ph = "), "90.00 Deg");
}

TEST_F(Analyser_View_Test, NetworkReadoutsAtTheBandPass) {
  Sweep(1, Band_Pass);
  f->Menu_Markers_1.Set_Checked(true);
  f->Menu_NA_Phase.Set_Checked(true);
  // The cast truncates to point 222 at 49.96 kHz; the next, 223, is at 50.14 kHz, so the two lie
  // on either side of the peak. Points 60 and 450 are far down the slopes at 20.8 and 91 kHz.
  const int centre = static_cast<int>((50e3 - Start) * N / Span);  // 50 kHz is point 222.2: take
  const struct {                                                     // points whose answers are known
    int i;
  } points[] = {{centre}, {centre + 1}, {60}, {450}};
  for (const auto& p : points) {
    Marker_x = Marker_At(p.i);
    const double fr = Freq(p.i);
    // The network's true response, without the 253/640 that Band_Pass applies. The readout must
    // undo that factor by itself, or V would be about 8 dB too low.
    const C h = 1.0 / C(1, 5 * (fr / 50e3 - 50e3 / fr));
    const auto rs = Readouts();
    SCOPED_TRACE(fr);
    EXPECT_EQ(Value(rs, "V = "), Format_Fixed(20 * std::log10(std::abs(h)), 2) + " dB");
    EXPECT_EQ(Value(rs, "Ph = "), Format_Fixed(std::arg(h) * 180 / std::numbers::pi, 2) + " Deg");
  }
  // Two markers: the difference in dB and as ratios.
  f->Menu_Markers_1.Set_Checked(false);
  f->Menu_Markers_2.Set_Checked(true);
  f->Menu_NA_Phase.Set_Checked(false);
  Marker1_x = Marker_At(centre);
  Marker2_x = Marker_At(450);
  // Computed as the 91 kHz point over the centre, so d is negative, about -16.2 dB. The readout
  // shows the magnitude, hence fabs in the comparison.
  const double d = 20 * std::log10(std::abs(1.0 / C(1, 5 * (Freq(450) / 50e3 - 50e3 / Freq(450)))) /
                                   std::abs(1.0 / C(1, 5 * (Freq(centre) / 50e3 - 50e3 / Freq(centre)))));
  const auto rs = Readouts();
  EXPECT_EQ(Value(rs, "dV = "), Format_Fixed(std::fabs(d), 2) + " dB");
  EXPECT_EQ(Value(rs, "V1 = "), Format_Fixed(20 * std::log10(std::abs(Band_Pass(Freq(centre)) * (640.0 / 253))), 2) + " dB");
  // Checks just that the ratio has a value, so that the "..." expected after the marker moves is a
  // real change.
  ASSERT_NE(Value(rs, "V/V = "), "...");
  // Beyond the sweep: every value "...".
  Marker2_x = 6000;
  for (const Analyser_Readout& r : Readouts()) EXPECT_EQ(r.value, "...") << r.label;
}

// A frame with no measured point still lists its four readouts. The level values keep their units
// after the dots, while the first shows the dots alone. With no marker mode checked the list is
// empty.
TEST_F(Analyser_View_Test, NetworkLevelReadoutsWithoutAPoint) {
  Sweep(1, Band_Pass, 0);
  f->Menu_Markers_1.Set_Checked(true);
  const auto rs = Readouts();
  ASSERT_EQ(rs.size(), 4u);
  EXPECT_EQ(rs[0].label + rs[0].value, "V = ...");
  EXPECT_EQ(rs[1].value, "... Vrms");
  EXPECT_EQ(rs[2].value, "... dBm");
  EXPECT_EQ(rs[3].value, "... W");
  // Nothing without markers.
  f->Menu_Markers_1.Set_Checked(false);
  EXPECT_TRUE(Readouts().empty());
}

}  // namespace
