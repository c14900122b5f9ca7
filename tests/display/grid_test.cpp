// Grid, plot frame, trigger-position line and the warning boxes.
#include <gtest/gtest.h>

#include <set>

#include "display/grid.h"
#include "painter_fixture.h"
#include "support/recording_canvas.h"

namespace {

using Grid_Test = Painter_Test;

// Checks what the grid, plot frame, trigger line and warning painters draw for a given plot
// geometry and frame record. Most tests draw on a Recording_Canvas and inspect the recorded calls;
// the frame is painted into a small bitmap and compared pixel by pixel. Plot geometry, time base
// and frame record are globals that must be set before the painter is called. Each table case gets
// a new canvas, so calls from an earlier case cannot satisfy or spoil a later one.
TEST_F(Grid_Test, DivisionLinesAndTicksOfAPlotNotAMultipleOfTen) {
  Set_Plot(125, 64, 30, 20);
  Recording_Canvas rc;
  Draw_Grid(rc);
  std::set<int> columns, rows;
  int ticks = 0;
  for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::LineTo)) {
    EXPECT_EQ(c.color, Color_Grid);
    const Canvas_Point a = c.points[0], b = c.points[1];
    // Lines that span the whole plot are division lines, stored relative to the plot's corner;
    // whatever is shorter or elsewhere counts as a tick. The sets make the drawing order
    // irrelevant.
    if (a.x == b.x && a.y == 20 && b.y == 20 + 64 + 1) columns.insert(a.x - 30);
    else if (a.y == b.y && a.x == 30 && b.x == 30 + 125 + 1) rows.insert(a.y - 20);
    else ++ticks;
  }
  // Every 12 pixels: the last line stops 5 pixels short of the right edge.
  EXPECT_EQ(columns, (std::set<int>{0, 12, 24, 36, 48, 60, 72, 84, 96, 108, 120}));
  // 64 / 8 divides evenly, so here the last line lands on the plot's edge.
  EXPECT_EQ(rows, (std::set<int>{0, 8, 16, 24, 32, 40, 48, 56, 64}));
  // Five ticks a division: 10 x 5 = 50 across and 8 x 5 = 40 down, each three times.
  EXPECT_EQ(ticks, 3 * 50 + 3 * 40);
}

TEST_F(Grid_Test, TheFrameRunsOnePixelOutsideThePlot) {
  // The plot's lines cover x 1 to 7 and y 1 to 5, so the frame takes columns 0 and 8 and rows 0
  // and 6, leaving the last column and row of the bitmap untouched.
  Set_Plot(6, 4, 1, 1);
  Bitmap bmp;
  bmp.Brush_Color = 0;
  bmp.Set_Size(10, 8);
  Draw_Plot_Frame(bmp.Canvas);
  EXPECT_EQ(Picture(bmp, {{0, '.'}, {Color_Grid_Frame, '#'}}),
            "#########.\n"
            "#.......#.\n"
            "#.......#.\n"
            "#.......#.\n"
            "#.......#.\n"
            "#.......#.\n"
            "#########.\n"
            "..........\n");
}

TEST_F(Grid_Test, TheTriggerLineSitsAtTheTriggerSample) {
  Acq_Frame_Info.Set_Trig_Index(300);
  Acq_Frame_Info.Set_Sample_Period_Ps(1000);
  Time_Per_Div = 1000;  // 50 pixels a division, 1000 samples a division: 0.05 px a sample
  struct Case {
    int view_start;
    int64_t time_per_div;
    bool drawn;
    int x;
  };
  // With the view starting at sample 100 the line is (300 - 100) x 0.05 = 10 pixels in. At 300 it
  // is on the left edge, and at 301 the trigger has scrolled out, so nothing is drawn.
  const Case cases[] = {{100, 1000, true, 10}, {300, 1000, true, 0}, {301, 1000, false, 0},
                        {100, 0, true, 0} /* no time base: at the edge, never a division by 0 */};
  for (const Case& c : cases) {
    View_Start = c.view_start;
    Time_Per_Div = c.time_per_div;
    Recording_Canvas rc;
    Draw_Trig_Position(rc);
    const auto lines = rc.Of_Kind(Canvas_Call_Kind::LineTo);
    // Must stop the test on a mismatch, because lines[0] is read below.
    ASSERT_EQ(lines.size(), c.drawn ? 1u : 0u) << c.view_start;
    if (!c.drawn) continue;
    EXPECT_EQ(lines[0].points, (std::vector<Canvas_Point>{{Plot_Left + c.x, Plot_Top},
                                                          {Plot_Left + c.x, Plot_Top + Plot_Height}}));
    EXPECT_EQ(lines[0].color, Color_Trig_Pos);
  }
}

TEST_F(Grid_Test, TheSpectrumWarningTellsWhyThereIsNoSpectrum) {
  struct Case {
    bool menu_a1, menu_a2;
    int32_t status_a1, status_a2;
    bool overdriven_a1, overdriven_a2;
    const char* text;  // nullptr: no box
  };
  // A checked channel's status decides first; only status 1 lets the overdriven flag decide. An
  // unchecked channel's status is ignored, whatever it holds.
  const Case cases[] = {
      {true, false, 2, 0, false, false, "There are no A1 samples for FFT."},
      {true, false, 3, 0, false, false, "Turn off Peak Detector for FFT."},
      {false, true, 0, 4, false, false, "Unsufficient A2 samples for FFT."},
      {true, false, 7, 0, false, false, "Input A1 is overdriven"},  // any other status
      {false, true, 2, 1, false, false, nullptr},                    // A1 not asked for
      {true, true, 1, 1, false, true, "Input A2 is overdriven"},
      {true, false, 1, 0, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "none");
    f->Menu_FFT_A1.Set_Checked(c.menu_a1);
    f->Menu_FFT_A2.Set_Checked(c.menu_a2);
    Acq_Frame_Info.Set_FFT_Status_A1(c.status_a1);
    Acq_Frame_Info.Set_FFT_Status_A2(c.status_a2);
    Acq_Frame_Info.Set_A1_Overdriven(c.overdriven_a1);
    Acq_Frame_Info.Set_A2_Overdriven(c.overdriven_a2);
    Recording_Canvas rc;
    Draw_FFT_Warning(*f, rc);
    EXPECT_EQ(rc.Texts(), c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
  }
  Lang_Russian = 1;
  Recording_Canvas rc;
  // The last case left A2 unchecked, so only A1's message can appear.
  Acq_Frame_Info.Set_FFT_Status_A1(2);
  f->Menu_FFT_A1.Set_Checked(true);
  Draw_FFT_Warning(*f, rc);
  EXPECT_EQ(rc.Texts(), std::vector<std::string>{"Нет отсчетов канала A1 для БПФ"});
}

TEST_F(Grid_Test, TheAnalyserWarningAndTheBoxItSitsIn) {
  struct Case {
    bool antenna;
    int32_t ampl_mv;
    bool overdriven;
    const char* text;
  };
  Acq_Frame_Info.Set_A1_Scale(1000000);  // 1 V/div: eight divisions are 8 V
  // The rows also fix the priority: a generator that is off hides the overdriven warning. At 1600
  // mV, 5 x 1.6 V is exactly 8 V, which no longer counts as low.
  const Case cases[] = {
      {true, 0, true, "Generator is Off"},
      {true, 1599, false, "Amplitude is low"},  // 5 x 1.599 V < 8 V
      {true, 1600, false, nullptr},
      {true, 1600, true, "Input is overdriven"},
      {false, 0, false, nullptr},  // the network analyser knows no generator warning
      {false, 0, true, "Input is overdriven"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "none");
    Acq_Frame_Info.Set_Acq_Frame_Gen_Ampl(c.ampl_mv);
    Acq_Frame_Info.Set_A1_Overdriven(c.overdriven);
    Recording_Canvas rc;
    Draw_Generator_Warning(rc, c.antenna);
    EXPECT_EQ(rc.Texts(), c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    if (!c.text) continue;
    // The box: centred, 13/16 down the plot, 20 pixels either side of the text.
    const auto boxes = rc.Of_Kind(Canvas_Call_Kind::Rectangle);
    // The box is indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(boxes.size(), 1u);
    // h is half the box's height, and the text's top lies h / 2 = 6 pixels above the centre by
    // integer division.
    const int h = 13, w = rc.TextWidth(c.text);
    // Multiplying before dividing keeps the integer result exact to the pixel: a plot 256 high
    // gives 13 x 256 / 16 = 208.
    const int cx = Plot_Left + Plot_Width / 2, cy = Plot_Top + 13 * Plot_Height / 16;
    EXPECT_EQ(boxes[0].points, (std::vector<Canvas_Point>{{cx - w / 2 - 20, cy - h}, {cx + w / 2 + 20, cy + h + 1}}));
    // The border's colour tells the two analysers apart, while the fill is the background colour
    // in both.
    EXPECT_EQ(boxes[0].color, c.antenna ? Color_AA_SWR : Color_NA_Ampl);
    EXPECT_EQ(boxes[0].brush.Color, Color_Background);
    EXPECT_EQ(rc.Of_Kind(Canvas_Call_Kind::TextOut)[0].points[0], (Canvas_Point{cx - w / 2, cy - h / 2}));
  }
}

}  // namespace
