// The overlay: margins, frame, the handles at the plot edges, the spectrum's dB scale, the
// activity indicator and the trigger-event box, on the design plot (500 x 256 at (33, 29), 256
// codes a pixel).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/services.h"
#include "painter_fixture.h"
#include "platform/numbers.h"
#include "support/recording_canvas.h"
#include "window_state/colors.h"

namespace {

using Points = std::vector<Canvas_Point>;
constexpr int Right = 33 + 500;  // Plot_Left + Plot_Width
constexpr int Bottom = 29 + 256;

class Overlay_Test : public Painter_Test {
 protected:
  // The colours of the polygons drawn, in order.
  static std::vector<int32_t> Polygon_Colors(const Recording_Canvas& rc) {
    std::vector<int32_t> out;
    for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::Polygon)) out.push_back(c.color);
    return out;
  }
};

TEST_F(Overlay_Test, TheTriggerSourceMarkerCarriesTheLevelToTheScreen) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_A1_Zero_Level(32768);
  r.Set_A1_Scale(1000000);
  A1_Sens_uV = 500000;  // twice the V/div the frame was taken with: twice the distance
  struct Case {
    const char* name;
    int32_t source, level, c;
    Points triangle;  // empty: nothing drawn
    bool stub;
  };
  const Case cases[] = {
      {"digital at its slot", 3, 0, 2048, {{Right + 3, 277}, {Right + 7, 281}, {Right + 7, 273}}, true},
      {"analog carried over", 1, 40000, 30000, {{Right + 3, 111}, {Right + 7, 115}, {Right + 7, 107}}, true},
      {"below the plot", 1, 0, 10000, {{Right + 2, Bottom + 7}, {Right + 5, Bottom + 4}, {Right - 1, Bottom + 4}}, false},
      {"above the plot", 1, 65535, 40000, {{Right + 2, 29 - 8}, {Right + 5, 29 - 5}, {Right - 1, 29 - 5}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.Set_Trig_Source_Used(c.source);
    r.Set_Trig_Level_Used(c.level);
    Recording_Canvas rc;
    Draw_Trig_Source_Marker(rc, c.c, r, 0x123456);
    const auto polygons = rc.Of_Kind(Canvas_Call_Kind::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].points, c.triangle);
    EXPECT_EQ(polygons[0].brush.Color, 0x123456);
    EXPECT_EQ(rc.Of_Kind(Canvas_Call_Kind::LineTo).size(), c.stub ? 1u : 0u);
  }
  // A V/div of nothing gives no number: no marker at all.
  A1_Sens_uV = 0;
  r.Set_Trig_Level_Used(32768);
  Recording_Canvas rc;
  Draw_Trig_Source_Marker(rc, 0, r, 0x123456);
  EXPECT_TRUE(rc.Calls.empty());
}

TEST_F(Overlay_Test, TheTriggerLevelMarkerAndItsBandWhileDragged) {
  const int32_t dim = Blend_Color(Color_Trig_Pos, Color_Background, 1.5);
  for (const int band : {2, 4}) {
    SCOPED_TRACE(band);
    Trig_Band = band;
    Recording_Canvas rc;
    Draw_Trig_Band_Marker(rc, 32768, true, Color_CH_A1, true);
    const auto polygons = rc.Of_Kind(Canvas_Call_Kind::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    const int W = Right + 1;  // Plot_Width + Plot_Left + 1
    EXPECT_EQ(polygons[0].points, (Points{{W + 1, 157}, {W + 8, 164}, {W + 18, 164}, {W + 18, 150}, {W + 8, 150}}));
    EXPECT_EQ(polygons[0].brush.Color, Color_Background);
    std::vector<std::pair<Points, int32_t>> lines;
    for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::LineTo)) lines.push_back({c.points, c.color});
    const int d = band;  // band x 256 codes at 256 codes a pixel
    const int32_t edge = band <= 3 ? dim : Color_Trig_Pos, level = band <= 3 ? Color_Trig_Pos : dim;
    EXPECT_EQ(lines, (std::vector<std::pair<Points, int32_t>>{
                         {{{W + 12, 160}, {W + 12, 154}}, Color_CH_A1},  // the "T" of the trigger source
                         {{{W + 15, 154}, {W + 8, 154}}, Color_CH_A1},
                         {{{33, 157 - d}, {W, 157 - d}}, edge},
                         {{{33, 157 + d}, {W, 157 + d}}, edge},
                         {{{33, 157}, {W, 157}}, level}}));
  }
  // A level below the screen sits at the bottom edge; the band stays inside the plot.
  Recording_Canvas rc;
  Draw_Trig_Band_Marker(rc, -5000, true, Color_CH_A2, false);
  const auto lines = rc.Of_Kind(Canvas_Call_Kind::LineTo);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].points[0].y, Bottom - Trig_Band);
  EXPECT_EQ(lines[1].points[0].y, Bottom);
  EXPECT_EQ(lines[2].points[0].y, Bottom);
}

// In debug mode the level's code stands above the marker and ends inside the bitmap, whatever
// room the plot leaves at its right.
TEST_F(Overlay_Test, TheTriggerLevelCodeIsShownWhole) {
  Debug_Mode = 1;
  for (const int width : {564, 566, 583, 900}) {
    SCOPED_TRACE(width);
    f->Image_M.Set_Bounds(0, 0, width, 375);
    Calc_Screen_Geometry(*f);
    for (const double level : {0.0, 32768.0, 65536.0}) {
      Recording_Canvas rc;
      Draw_Trig_Band_Marker(rc, level, false, Color_CH_A1, true);
      const auto texts = rc.Of_Kind(Canvas_Call_Kind::TextOut);
      ASSERT_EQ(texts.size(), 1u);
      const Canvas_Call& t = texts[0];
      EXPECT_EQ(t.text, Format_Fixed(level, 2));
      EXPECT_LE(t.points[0].x + rc.TextWidth(t.text), width) << "cut at the bitmap's right edge";
      EXPECT_GT(t.points[0].x, Plot_Left + Plot_Width - 20) << "beside the marker";
      const int marker_top = rc.Of_Kind(Canvas_Call_Kind::Polygon)[0].points[4].y;
      EXPECT_LE(t.points[0].y + Font_Height_Px(t.font), marker_top) << "over the marker";
    }
  }
}

TEST_F(Overlay_Test, ChannelMarkersAndDigitalLabelsAtTheLeftEdge) {
  for (const bool overdriven : {false, true}) {
    Recording_Canvas rc;
    Draw_Channel_Marker(rc, 32768, Color_CH_A2, overdriven);
    const int xe = 32;
    ASSERT_EQ(rc.Of_Kind(Canvas_Call_Kind::Polygon).size(), 1u);
    EXPECT_EQ(rc.Calls[0].points, (Points{{xe - 1, 157}, {xe - 8, 164}, {xe - 18, 164}, {xe - 18, 150}, {xe - 8, 150}}));
    const auto zig = rc.Of_Kind(Canvas_Call_Kind::Polyline);
    ASSERT_EQ(zig.size(), 1u);
    EXPECT_EQ(zig[0].points, (Points{{xe - 14, 154}, {xe - 8, 154}, {xe - 14, 160}, {xe - 7, 160}}));
    EXPECT_EQ(zig[0].color, overdriven ? Blend_Color(Color_CH_A2, Color_Background, 2) : Color_CH_A2);
  }
  Recording_Canvas rc;
  Draw_Digital_Labels(rc, 3, Color_CH_D3);
  const auto texts = rc.Of_Kind(Canvas_Call_Kind::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "D3");
  // 13-pixel text in the middle of the third division from the bottom.
  EXPECT_EQ(texts[0].points[0], (Canvas_Point{33 - 12 - 13, Bottom - 64 - 16 - 6 - 2}));
  EXPECT_EQ(texts[0].font.Color, Color_CH_D3);
}

TEST_F(Overlay_Test, TheSpectrumScaleLabelsEveryDivisionLine) {
  Recording_Canvas rc;
  Draw_FFT_dB_Axis(rc, 20, 10, Color_FFT);
  std::vector<std::pair<std::string, Canvas_Point>> labels;
  for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::TextOut)) labels.push_back({c.text, c.points[0]});
  ASSERT_EQ(labels.size(), 17u);
  EXPECT_EQ(labels[0], (std::pair<std::string, Canvas_Point>{"20", {Right + 7, 29 - 7}}));
  // Then right and left of each further line; the left ones moved right the shorter they are.
  EXPECT_EQ(labels[1], (std::pair<std::string, Canvas_Point>{"10", {Right + 7, 29 + 32 - 7}}));
  EXPECT_EQ(labels[2], (std::pair<std::string, Canvas_Point>{"10", {33 - 28 + 5 + 3, 29 + 32 - 7}}));
  EXPECT_EQ(labels[4], (std::pair<std::string, Canvas_Point>{"0", {33 - 28 + 5 + 3 + 4, 29 + 64 - 7}}));
  EXPECT_EQ(labels[6], (std::pair<std::string, Canvas_Point>{"-10", {33 - 28 + 3, 29 + 96 - 7}}));
  EXPECT_EQ(labels[16], (std::pair<std::string, Canvas_Point>{"-60", {33 - 28 + 3, Bottom - 7}}));
}

TEST_F(Overlay_Test, TheTriggerEventBoxNamesTheEventAndItsDuration) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Trig_Source_Used(3);
  r.Set_Trig_Index(100);
  r.Set_Sample_Period_Ps(1000);
  struct Case {
    int32_t kind;
    uint32_t count;
    std::string text;  // empty: no box
  };
  const Case cases[] = {
      {1, 200, "PUL " + Format_Value_Unit(1000, 0, -4, false)},
      {2, 0xFFFFFFFFu, "PER ..."},
      {3, 1, "RUNT " + Format_Value_Unit(5, 0, -4, false)},
      {4, 1, "SLEW " + Format_Value_Unit(5, 0, -4, false)},
      {0, 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    r.Set_Trig_Event_Kind(c.kind);
    r.Set_Trig_Event_Count(c.count);
    Recording_Canvas rc;
    Draw_Trig_Event_Time(*f, rc);
    EXPECT_EQ(rc.Texts(), c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    if (c.text.empty()) continue;
    // The arrow points at the trigger: 100 samples at 0.05 px, D1's marker slot (4096 codes).
    const auto polygons = rc.Of_Kind(Canvas_Call_Kind::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].points[0], (Canvas_Point{33 + 5, 29 + 240}));
    EXPECT_EQ(polygons[0].color, Color_CH_D1);
  }
}

TEST_F(Overlay_Test, TheOverlayFillsTheMarginsThenFramesAndMarksThePlot) {
  f->Back_Buffer.Set_Size(566, 375);
  Show_Channels({Channel::A1, Channel::A2, Channel::D2});
  Recording_Canvas rc;
  Paint_Overlay(*f, rc);
  const auto fills = rc.Of_Kind(Canvas_Call_Kind::FillRect);
  ASSERT_GE(fills.size(), 4u);
  const std::vector<Points> margins = {{{0, 0}, {566, 29}}, {{0, Bottom + 1}, {566, 375}},
                                       {{0, 29}, {33, Bottom + 1}}, {{Right + 1, 29}, {566, Bottom + 1}}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rc.Calls[i].kind, Canvas_Call_Kind::FillRect);
    EXPECT_EQ(rc.Calls[i].points, margins[i]);
    EXPECT_EQ(rc.Calls[i].color, Color_Border);
  }
  EXPECT_EQ(rc.Calls[4].kind, Canvas_Call_Kind::Polyline);  // the plot frame
  EXPECT_EQ(rc.Calls[4].color, Color_Grid_Frame);
  // Trigger levels of A2 then A1, then their zero arrows; D2's label.
  EXPECT_EQ(Polygon_Colors(rc), (std::vector<int32_t>{Color_CH_A2, Color_CH_A1, Color_CH_A2, Color_CH_A1}));
  // The readouts come before the handles: D2's label is the last text.
  const auto texts = rc.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "D2");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "D2"), 1);
}

TEST_F(Overlay_Test, ABackgroundAddsItsDimmedMarkersBeforeTheLiveOnes) {
  Show_Channels({Channel::A1});
  f->Menu_BG_View.Set_Checked(true);
  BG_Acq_Frame_Info.Set_Acq_Frame_Points(100);
  BG_Acq_Frame_Info.Set_Trig_Source_Used(4);  // D2
  Acq_Frame_Info.Set_Trig_Source_Used(4);
  Recording_Canvas rc;
  Paint_Overlay(*f, rc);
  const int32_t dim_a1 = Blend_Color(Color_CH_A1, Color_Background, 2);
  const int32_t dim_d2 = Blend_Color(Color_CH_D2, Color_Background, 2);
  EXPECT_EQ(Polygon_Colors(rc), (std::vector<int32_t>{Color_CH_A1, dim_d2, Color_CH_D2, dim_a1, Color_CH_A1}));
  // The background's D2 in the lower slot of its division, the live one in the upper slot.
  const auto polygons = rc.Of_Kind(Canvas_Call_Kind::Polygon);
  EXPECT_EQ(polygons[1].points[0].y, 29 + (65536 - 8192 - 2048) / 256);
  EXPECT_EQ(polygons[2].points[0].y, 29 + (65536 - 8192 - 6144) / 256);
}

TEST_F(Overlay_Test, WithASpectrumOnlyADraggedLevelBringsTheHandlesBack) {
  Show_Channels({Channel::A1, Channel::D1});
  Acq_Frame_Info.Set_FFT_Status_A1(1);
  f->Menu_FFT_A1.Set_Checked(true);
  FFT_Top_Level_A1 = 0;
  for (const int32_t drag : {0, Drag_Trig_Level_A1}) {
    SCOPED_TRACE(drag);
    Drag_Item = drag;
    Recording_Canvas rc;
    Paint_Overlay(*f, rc);
    EXPECT_EQ(rc.Of_Kind(Canvas_Call_Kind::Polygon).size(), drag ? 2u : 0u);
    // The dB labels come last, after the readouts; no digital label over a spectrum.
    const auto all = rc.Texts();
    ASSERT_GE(all.size(), 17u);
    const std::vector<std::string> texts(all.end() - 17, all.end());
    EXPECT_EQ(texts[0], "0");
    EXPECT_EQ(texts[16], "-80");
    EXPECT_EQ(std::count(all.begin(), all.end(), "D1"), 0);
  }
}

TEST_F(Overlay_Test, TheSmithChartHasNoFrameAndNoHandles) {
  f->Menu_AA.Set_Checked(true);
  f->Menu_Smith_Chart.Set_Checked(true);
  Recording_Canvas rc;
  Paint_Overlay(*f, rc);
  EXPECT_TRUE(rc.Of_Kind(Canvas_Call_Kind::Polyline).empty());
  EXPECT_TRUE(rc.Of_Kind(Canvas_Call_Kind::Polygon).empty());
}

TEST_F(Overlay_Test, TheActivityIndicatorFollowsTheLink) {
  auto spin = [] {
    Recording_Canvas rc;
    Draw_Busy_Spinner(rc);
    return rc;
  };
  const int cx = 33 + 19 * 25, cy = 14, r = 10;
  const Points circle = {{cx - r, cy - r}, {cx + r + 1, cy + r + 1}};

  Device_Connected = 0;  // no device: a plain circle, positions reset
  Recording_Canvas idle = spin();
  ASSERT_EQ(idle.Calls.size(), 1u);
  EXPECT_EQ(idle.Calls[0].points, circle);

  FPGA_Load_Percent = 50;  // configuring: the circle and a pie
  Recording_Canvas loading = spin();
  EXPECT_EQ(loading.Of_Kind(Canvas_Call_Kind::Pie).size(), 1u);
  FPGA_Load_Percent = 0;

  Device_Connected = 1;
  Acq_Run = 1;
  for (int i = 0; i < 6; ++i) {  // status packets but no frame
    Spinner_Status_Tick = 1;
    Recording_Canvas rc = spin();
    EXPECT_EQ(rc.Of_Kind(Canvas_Call_Kind::Pie).size(), i < 5 ? 0u : 10u) << i;
    EXPECT_EQ(rc.Of_Kind(Canvas_Call_Kind::LineTo).size(), 1u);  // the hand
  }
  Spinner_Frame_Tick = 1;  // a frame: the ring goes, the hand moves on
  Recording_Canvas running = spin();
  EXPECT_TRUE(running.Of_Kind(Canvas_Call_Kind::Pie).empty());
  EXPECT_EQ(Spinner_Frame_Tick.load(), 0);

  Acq_Run = 0;  // stopped: the circle pulses with the status packets (ring position 6 now)
  Recording_Canvas stopped = spin();
  ASSERT_EQ(stopped.Calls.size(), 1u);
  EXPECT_EQ(stopped.Calls[0].points, (Points{{cx - r + 1, cy - r + 1}, {cx + r, cy + r}}));
  Device_Connected = 0;
}

}  // namespace
