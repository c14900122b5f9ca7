// The readouts in the margins, call by call (text, point, colour), on the design plot (500 x 256
// at (33, 29)): the grid, the status lines, the counter, the measurements, the cursors, the
// spectrum and analyser lines, and that no value that cannot be computed prints as a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "acquisition/fft.h"
#include "acquisition/global.h"
#include "display/screen_text.h"
#include "display/trace.h"
#include "painter_fixture.h"
#include "platform/numbers.h"
#include "support/recording_canvas.h"
#include "window_state/colors.h"

namespace {

// The design grid: rows 7 (above the plot), 293, 311, 329, 347; columns at 2.5, 5, 7.5, 1.25,
// 3.75, 6.25, 2.25 and 5.75 divisions of 50 pixels.
constexpr int Row_Top = 7, Row_1 = 293, Row_2 = 311, Row_3 = 329, Row_4 = 347;
constexpr int Col_L = 33, Col_0 = 158, Col_1 = 283, Col_2 = 408, Col_3 = 95, Col_4 = 220, Col_7 = 320;

struct Text_At {
  std::string text;
  int x, y;
  int32_t color;
  friend bool operator==(const Text_At&, const Text_At&) = default;
};
std::ostream& operator<<(std::ostream& os, const Text_At& t) {
  return os << '"' << t.text << "\" at (" << t.x << ", " << t.y << ") colour 0x" << std::hex << t.color << std::dec;
}

class Screen_Text : public Painter_Test {
 protected:
  void SetUp() override {
    Painter_Test::SetUp();
    // A triggered 1 kHz frame as the simulator sends it: 5000 points at 2 us a point.
    Frame_Record& r = Acq_Frame_Info;
    r.Set_Sample_Period_Ps(2000000);
    r.Set_Digital_Period_Ps(2000000);
    r.Set_Acq_Frame_Points(5000);
    r.Set_Analog_Count(5000);
    r.Set_Digital_Count(5000);
    r.Set_Trig_Index(2500);
    r.Set_A1_Scale(1000000);
    r.Set_A2_Scale(1000000);
    r.Set_HR_Factor(1);
    View_Start = 0;
    Time_Per_Div = 1000000;
    A1_Sens_uV = A2_Sens_uV = 1000000;
    // Nothing but the lines under test.
    f->Menu_Smpl_Info.Set_Checked(false);
    f->Menu_FM_Off.Set_Checked(true);
    f->SpeedButton_Trig_On.Set_Down(false);
  }

  // A fresh window and frame for the next case of a table.
  void Restart() {
    TearDown();
    SetUp();
  }

  std::vector<Text_At> Paint() {
    Recording_Canvas rc;
    Draw_Screen_Text(*f, rc);
    std::vector<Text_At> out;
    for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::TextOut))
      out.push_back({c.text, c.points[0].x, c.points[0].y, c.color});
    return out;
  }
  // The texts drawn on one row.
  std::vector<Text_At> Row(int y) {
    std::vector<Text_At> out;
    for (const Text_At& t : Paint())
      if (t.y == y) out.push_back(t);
    return out;
  }
};

TEST_F(Screen_Text, TheGridFollowsThePlotAndTheLayoutClass) {
  Saved_Plot_Geometry keep;
  struct Case {
    int w, h, left, top;
    uint8_t large, small;
    int row_top, row_1, col_3, col_5, text_height;
  };
  const Case cases[] = {
      {500, 256, 33, 29, 0, 0, 7, 293, 95, 345, 13},
      {1620, 768, 36, 30, 1, 0, 8, 807, 36 + 202, 36 + 1012, 15},
      {200, 128, 20, 13, 0, 1, 0, 142, 20 + 25, 20 + 125, 11},   // (13 - 14) / 2 rounds to 0
      {200, 128, 20, 9, 0, 1, -2, 136, 20 + 25, 20 + 125, 11},   // above the window: drawn anyway
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    Set_Plot(c.w, c.h, c.left, c.top);
    Font_Large = c.large;
    Font_Small = c.small;
    const Screen_Text_Layout g = Make_Screen_Text_Layout(*f);
    EXPECT_EQ(g.Row_Top, c.row_top);
    EXPECT_EQ(g.Row_1, c.row_1);
    EXPECT_EQ(g.Row_2, g.Row_1 + g.Row_Top + 11);
    EXPECT_EQ(g.Row_4, g.Row_3 + g.Row_Top + 11);
    EXPECT_EQ(g.Col_L, c.left);
    EXPECT_EQ(g.Col[3], c.col_3);
    EXPECT_EQ(g.Col[5], c.col_5);
    EXPECT_EQ(g.Text_Height, c.text_height);
    Recording_Canvas rc;
    Draw_Screen_Text(*f, rc);
    for (const Canvas_Call& t : rc.Of_Kind(Canvas_Call_Kind::TextOut)) {
      EXPECT_EQ(t.font.Name, "Tahoma");
      EXPECT_EQ(t.font.Height, -c.text_height);
      EXPECT_EQ(t.brush.Style, Brush_Style::Solid);  // each text erases the margin behind it
      EXPECT_EQ(t.brush.Color, Color_Border);
    }
  }
}

TEST_F(Screen_Text, ScopeHeader) {
  struct Case {
    const char* name;
    std::function<void(TMFrm&)> set;
    std::vector<Text_At> want;
  };
  const int32_t frame = Color_Grid_Frame;
  const Case cases[] = {
      {"channels and time base",
       [](TMFrm&) { A2_Sens_uV = 500000; },
       {{"1.00 V", Col_L, Row_Top, Color_CH_A1}, {"500 mV", Col_3, Row_Top, Color_CH_A2}, {"1.00 mS", Col_0, Row_Top, frame}}},
      {"A2 off, sampling tags",
       [](TMFrm& w) {
         w.Menu_CH_A2.Set_Checked(false);
         Acq_Frame_Info.Set_Peak_Det_Frame(1);
         Acq_Frame_Info.Set_HR_Factor(16);
         Acq_Frame_Info.Set_Recon_State(2);
         Sinc_Used = 1;  // ETS wins
       },
       {{"1.00 V", Col_L, Row_Top, Color_CH_A1}, {"1.00 mS  PD  HR  16  ETS", Col_0, Row_Top, frame}}},
      {"sin(x)/x, trigger on A1 above the screen",
       [](TMFrm& w) {
         w.Menu_CH_A2.Set_Checked(false);
         Sinc_Used = 1;
         w.SpeedButton_Trig_On.Set_Down(true);
         Trig_Src = 0;
         A1_Zero = 32768;
         Trig_Lev_A1 = 90000;  // shown as the level of code 65536
       },
       {{"1.00 V", Col_L, Row_Top, Color_CH_A1},
        {"1.00 mS  sin(x)/x", Col_0, Row_Top, frame},
        {"Trig. A1  4.000 V", Col_7, Row_Top, Color_CH_A1}}},
      {"trigger on A2 below the screen, T+ enabled",
       [](TMFrm& w) {
         w.Menu_CH_A1.Set_Checked(false);
         w.Menu_CH_A2.Set_Checked(false);
         w.SpeedButton_Trig_On.Set_Down(true);
         w.SpeedButton_TPLUS.Set_Enabled(true);
         w.SpeedButton_TPLUS.Set_Down(true);
         Trig_Src = 1;
         A2_Zero = 16384;
         Trig_Lev_A2 = -5;
       },
       {{"1.00 mS", Col_0, Row_Top, frame}, {"Trig. A2  -2.000 V    T+", Col_7, Row_Top, Color_CH_A2}}},
      {"trigger on D4, T+ down but disabled",
       [](TMFrm& w) {
         w.Menu_CH_A1.Set_Checked(false);
         w.Menu_CH_A2.Set_Checked(false);
         w.SpeedButton_Trig_On.Set_Down(true);
         w.SpeedButton_TPLUS.Set_Down(true);
         w.SpeedButton_TPLUS.Set_Enabled(false);
         Trig_Src = 5;
         Dig_Thresh_D4 = 1500000;
       },
       {{"1.00 mS", Col_0, Row_Top, frame}, {"Trig. D4  1.50 V", Col_7, Row_Top, Color_CH_D4}}},
      {"no trigger source: the label alone in the colour before",
       [](TMFrm& w) {
         w.Menu_CH_A1.Set_Checked(false);
         w.Menu_CH_A2.Set_Checked(false);
         w.SpeedButton_Trig_On.Set_Down(true);
         Trig_Src = 9;
       },
       {{"1.00 mS", Col_0, Row_Top, frame}, {"Trig. ", Col_7, Row_Top, frame}}},
      {"a generator sweep replaces the trigger line",
       [](TMFrm& w) {
         w.Menu_CH_A1.Set_Checked(false);
         w.Menu_CH_A2.Set_Checked(false);
         w.SpeedButton_Trig_On.Set_Down(true);
         w.SpeedButton_GenOn.Set_Down(true);
         w.SpeedButton_Sweep.Set_Down(true);
       },
       {{"1.00 mS", Col_0, Row_Top, frame}, {"Sweep Mode", Col_7, Row_Top, frame}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    c.set(*f);
    EXPECT_EQ(Row(Row_Top), c.want);
  }
}

TEST_F(Screen_Text, FrequencyCounter) {
  struct Case {
    const char* name;
    bool period_mode;
    uint32_t flags, count, ticks;
    int32_t recon_state;
    std::vector<Text_At> want;
  };
  const Case cases[] = {
      {"frequency of A1", false, 1, 1001, 200000, 0, {{"F(A1) = 1.000 0000 MHz", Col_2, Row_1, Color_CH_A1}}},
      {"no source: the value alone", false, 0, 1001, 200000, 0, {{"F = 1.000 0000 MHz", Col_2, Row_1, Color_Extra_Info}}},
      {"pair with hysteresis in D3's colour", false, 7, 3, 400, 0, {{"F(H) = 1.000 0000 MHz", Col_2, Row_1, Color_CH_D3}}},
      {"trigger condition of D4", false, 13, 3, 400, 0, {{"F(T) = 1.000 0000 MHz", Col_2, Row_1, Color_CH_D4}}},
      {"ticks invalid", false, 0x21, 1001, 200000, 0, {{"F(A1) = ...", Col_2, Row_1, Color_CH_A1}}},
      {"no ticks", false, 2, 1001, 0, 0, {{"F(A2) = ...", Col_2, Row_1, Color_CH_A2}}},
      {"the multi-rate frame's frequency instead", false, 0x21, 0, 0, 2, {{"F(ETS) = 12.34568 MHz", Col_2, Row_1, Color_Extra_Info}}},
      {"period and count", true, 0x13, 1234567, 1000, 0,
       {{"T(D1) = 5.000 uS", Col_0, Row_1, Color_CH_D1}, {"N(D1) = 1,234,567", Col_2, Row_1, Color_CH_D1}}},
      {"overflows", true, 0x13, 0xFFFFFFF0u, 0xFFFFFFFFu, 0,
       {{"T(D1) = ovf", Col_0, Row_1, Color_CH_D1}, {"N(D1) = ovf", Col_2, Row_1, Color_CH_D1}}},
      {"not a period reading yet", true, 0x03, 10, 10, 0,
       {{"T(D1) = ...", Col_0, Row_1, Color_CH_D1}, {"N(D1) = ...", Col_2, Row_1, Color_CH_D1}}},
      {"period invalid, count valid", true, 0x33, 10, 10, 0,
       {{"T(D1) = ...", Col_0, Row_1, Color_CH_D1}, {"N(D1) = 10", Col_2, Row_1, Color_CH_D1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->Menu_FM_Off.Set_Checked(false);
    f->Menu_FM_Freq.Set_Checked(!c.period_mode);
    f->Menu_FM_Period.Set_Checked(c.period_mode);
    Frame_Record& r = Acq_Frame_Info;
    r.Set_Freq_Meter_Flags(c.flags);
    r.Set_Freq_Meter_Count(c.count);
    r.Set_Freq_Meter_Ticks(c.ticks);
    r.Set_Recon_State(c.recon_state);
    r.Set_Recon_Freq_Hz(12345678);
    std::vector<Text_At> row = Row(Row_1);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row[0].text, "-5.0000 mS");  // the left edge: 2500 points before the trigger
    row.erase(row.begin());
    EXPECT_EQ(row, c.want);
  }
}

TEST_F(Screen_Text, SamplingInformation) {
  f->Menu_Smpl_Info.Set_Checked(true);
  Frame_Record& r = Acq_Frame_Info;
  const int32_t info = Color_Extra_Info;
  struct Case {
    const char* name;
    std::function<void()> set;
    std::vector<Text_At> want;
  };
  const Case cases[] = {
      {"a plain record", [] {},
       {{"Fs = 500 kHz", Col_0, Row_1, info}, {"Div = 10.00", Col_1, Row_1, info}, {"Smpl = 5000", Col_2, Row_1, info}}},
      {"a faster logic record, peak detection", [&r] {
         r.Set_Digital_Period_Ps(1000);
         r.Set_Peak_Det_Frame(1);
         r.Set_Digital_Count(40000);
       },
       {{"Fs = 1.00 GHz", Col_0, Row_1, info},
        {"Div = 10.00", Col_1, Row_1, info},
        {"Smpl = 2x5000 PD (40000)", Col_2, Row_1, info}}},
      {"high resolution, sin(x)/x, no period", [&r] {
         r.Set_Sample_Period_Ps(0);
         r.Set_HR_Factor(16);
         Sinc_Used = 1;
       },
       {{"Fs = ...", Col_0, Row_1, info}, {"Div = 0.00", Col_1, Row_1, info}, {"Smpl = 5000 HR  2^4  sin(x)/x", Col_2, Row_1, info}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    f->Menu_Smpl_Info.Set_Checked(true);
    c.set();
    std::vector<Text_At> row = Row(Row_1);
    ASSERT_FALSE(row.empty());
    row.erase(row.begin());
    EXPECT_EQ(row, c.want);
  }
}

TEST_F(Screen_Text, ChannelMeasurements) {
  f->Menu_Measure.Set_Checked(true);
  Frame_Record& r = Acq_Frame_Info;
  // 1 V/div: 122.0703125 uV a code. A1: 16384 codes peak to peak, 100 codes above its zero,
  // a standard deviation of 8192 codes.
  const double n = 5000, mean = 32868, sd = 8192;
  r.Set_A1_Zero_Level(32768);
  r.Set_A1_Spread(16384);
  r.Set_A1_Code_Sum(n * mean);
  r.Set_A1_Code_Sum_Sq(n * (sd * sd + mean * mean));
  // A2: a flat line whose variance rounds below zero; a TV trigger of NTSC line 17 on A2.
  r.Set_A2_Zero_Level(32768);
  r.Set_A2_Spread(0);
  r.Set_A2_Code_Sum(n * 30000);
  r.Set_A2_Code_Sum_Sq(n * 30000.0 * 30000 - 1);
  r.Set_TV_Standard(2);
  r.Set_TV_Channel(2);
  r.Set_TV_Line(17);
  EXPECT_EQ(Row(Row_3), (std::vector<Text_At>{{"Vpp = 2.000 V", Col_L, Row_3, Color_CH_A1},
                                               {"Vdc = 12.21 mV", Col_0, Row_3, Color_CH_A1},
                                               {"Vrms = 1.000 V", Col_1, Row_3, Color_CH_A1}}));
  EXPECT_EQ(Row(Row_4), (std::vector<Text_At>{{"Vpp = 0.000 uV", Col_L, Row_4, Color_CH_A2},
                                               {"Vdc = -337.9 mV", Col_0, Row_4, Color_CH_A2},
                                               {"NTSC 17", Col_1, Row_4, Color_CH_A2}}));
  r.Set_TV_Channel(1);
  EXPECT_EQ(Row(Row_4)[2].text, "Vrms = 0.000 uV");  // the negative variance counts as none

  // Overdriven (or no points): placeholders.
  r.Set_A1_Spread(-1);
  r.Set_TV_Standard(0);
  EXPECT_EQ(Row(Row_3), (std::vector<Text_At>{{"Vpp = ...", Col_L, Row_3, Color_CH_A1},
                                               {"Vdc = ...", Col_0, Row_3, Color_CH_A1},
                                               {"Vrms = ...", Col_1, Row_3, Color_CH_A1}}));
  r.Set_A1_Spread(16384);
  r.Set_Analog_Count(0);
  EXPECT_EQ(Row(Row_3)[1].text, "Vdc = ...");
  // Not in the analyser views, and not over a spectrum.
  r.Set_Analog_Count(5000);
  NA_AA_Mode = 1;
  EXPECT_TRUE(Row(Row_3).empty());
  NA_AA_Mode = 0;
  r.Set_FFT_Status_A2(1);
  EXPECT_TRUE(Row(Row_3).empty());
}

TEST_F(Screen_Text, TimeCursors) {
  Acq_Frame_Info.Set_Trig_Index(0);  // the left edge at the trigger
  f->Menu_Markers_2.Set_Checked(true);
  const int32_t m = Color_Markers;
  const std::vector<Text_At> pair{{"T1 = 2.0000 mS", Col_L, Row_2, m},
                                  {"T2 = 6.0000 mS", Col_0, Row_2, m},
                                  {"dT = 4.000 mS", Col_1, Row_2, m},
                                  {"1/dT = 250.0 Hz", Col_2, Row_2, m}};
  for (const auto& [x1, x2] : {std::pair{1000, 3000}, std::pair{3000, 1000}}) {
    Marker1_x = x1, Marker2_x = x2;
    EXPECT_EQ(Row(Row_2), pair);  // mirrored cursors read the same
  }
  Marker2_x = Marker1_x;
  EXPECT_EQ(Row(Row_2)[3].text, "1/dT = ...");

  // The reflectometer: distance along a cable with 66 % velocity factor.
  Refl_Cursors = 1;
  Vel_Factor = 660;
  Marker1_x = 1000, Marker2_x = 3000;
  Time_Per_Div = 1000;  // dT = 4 us
  EXPECT_EQ(Row(Row_2), (std::vector<Text_At>{{"dT = 4.000 uS", Col_L, Row_2, m},
                                               {"VF = 66.0 %", Col_0, Row_2, m},
                                               {"dL = 791.45 m", Col_1, Row_2, m},
                                               {"dL(refl.) = 395.73 m", Col_2, Row_2, m}}));

  // One cursor at the trigger: no period.
  f->Menu_Markers_2.Set_Checked(false);
  f->Menu_Markers_1.Set_Checked(true);
  Marker_x = 0;
  EXPECT_EQ(Row(Row_2), (std::vector<Text_At>{{"T = 0.0000 nS", Col_L, Row_2, m}, {"1/T = ...", Col_2, Row_2, m}}));

  // A generator sweep without a known rate: the frequencies cannot be shown.
  f->SpeedButton_GenOn.Set_Down(true);
  f->SpeedButton_Sweep.Set_Down(true);
  EXPECT_EQ(Row(Row_2), (std::vector<Text_At>{{"F = ...", Col_L, Row_2, m}}));
  f->Menu_Markers_1.Set_Checked(false);
  f->Menu_Markers_2.Set_Checked(true);
  EXPECT_EQ(Row(Row_2), (std::vector<Text_At>{{"F1 = ...", Col_L, Row_2, m},
                                               {"F2 = ...", Col_0, Row_2, m},
                                               {"dF = ...", Col_1, Row_2, m},
                                               {"F/dF = ...", Col_2, Row_2, m}}));
  // With a sweep of 1 kHz to 11 kHz over the 5000 points after the trigger.
  Acq_Frame_Info.Set_Sweep_Start_mHz(1000000);
  Acq_Frame_Info.Set_Sweep_Span_mHz(10000000);
  Time_Per_Div = 1000000;
  Marker1_x = 0, Marker2_x = 2500;  // 0 and 5 ms: 1 kHz and 6 kHz
  const std::vector<Text_At> row = Row(Row_2);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0].text, "F1 = 1.00 kHz");  // three digits resolve a pixel of the view
  EXPECT_EQ(row[1].text, "F2 = 6.00 kHz");
  EXPECT_EQ(row[2].text, "dF = 5.000 kHz");
  EXPECT_EQ(row[3].text, "F/dF = 0.70");
}

TEST_F(Screen_Text, CursorLevelsRedrawTheirLabelInTheChannelColour) {
  f->Menu_Markers_1.Set_Checked(true);
  A1_Zero = 32768;
  Marker_y = 16384;  // a quarter from the top: 2 divisions above A1's zero
  Recording_Canvas rc;
  Draw_Screen_Text(*f, rc);
  std::vector<Text_At> at;
  for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::TextOut))
    if (c.points[0] == Canvas_Point{Col_2, Row_3}) at.push_back({c.text, Col_2, Row_3, c.color});
  EXPECT_EQ(at, (std::vector<Text_At>{{"V = 2.000 V", Col_2, Row_3, Color_Markers}, {"V = ", Col_2, Row_3, Color_CH_A1}}));

  f->Menu_Markers_1.Set_Checked(false);
  f->Menu_Markers_2.Set_Checked(true);
  Marker1_y = 0, Marker2_y = 8192;
  const std::vector<Text_At> a2 = Row(Row_4);
  EXPECT_EQ(a2, (std::vector<Text_At>{{"dV = 1.000 V", Col_2, Row_4, Color_Markers}, {"dV = ", Col_2, Row_4, Color_CH_A2}}));
}

TEST_F(Screen_Text, SpectrumHeaderAndPeak) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Sample_Period_Ps(5000);  // 200 MHz
  r.Set_FFT_Points(4096);
  r.Set_FFT_Status_A1(1);
  r.Set_FFT_Status_A2(1);
  f->Menu_FFT_A1.Set_Checked(true);
  f->Menu_FFT_A2.Set_Checked(true);
  FFT_Top_Level_A1 = 10;
  FFT_Top_Level_A2 = -20;
  FFT_Scale = 2;
  FFT_Zoom_Value = 5;
  const int32_t fft = Color_FFT;
  EXPECT_EQ(Row(Row_Top), (std::vector<Text_At>{{"  A1", Col_0, Row_Top, Color_CH_A1},
                                                 {"  A2", Col_0, Row_Top, Color_CH_A2},
                                                 {"N 4096", Col_4, Row_Top, fft},
                                                 {"10 dBm (75 ohm)", Col_L, Row_Top, fft},
                                                 {"-20 dBm (75 ohm)", Col_L, Row_Top, fft},
                                                 {"span 100 MHz:5", Col_1, Row_Top, fft},  // half the rate
                                                 {"10 dB/Div", Col_2, Row_Top, fft}}));
  // The spectrum header wins over the analyser header.
  NA_AA_Mode = 1;
  f->Menu_NA.Set_Checked(true);
  EXPECT_EQ(Row(Row_Top)[0].text, "  A1");
  NA_AA_Mode = 0;
  f->Menu_NA.Set_Checked(false);

  // The A1 peak: 1 kHz at -6.0206 dBV, half a volt rms; both spectra fresh: the phase difference.
  f->Menu_Measure.Set_Checked(true);
  FFT_Scale = 0;
  r.Set_FFT_Peak_Valid_A1(1);
  r.Set_FFT_Peak_Freq_A1(1000);
  r.Set_FFT_Peak_dB_A1(-6.0205999);
  r.Set_FFT_Avg_Count_A1(1);
  r.Set_FFT_Avg_Count_A2(1);
  Phase_Diff_1 = 12.5;
  Phase_Diff_1_Ok = 1;
  const int32_t a1 = Color_CH_A1;
  EXPECT_EQ(Row(Row_4), (std::vector<Text_At>{{"Fp = 1.000 000 kHz", Col_L, Row_4, a1},
                                               {"Vp = -6.021 dBV", Col_1, Row_4, a1},
                                               {"500.0 mVrms", Col_2, Row_4, a1},
                                               {"dPh = 12.50 Deg", Col_0, Row_4, a1},
                                               {"dPh = ", Col_0, Row_4, fft},
                                               {"Fp =", Col_L, Row_4, fft},
                                               {"Vp =", Col_1, Row_4, fft}}));
  // Averaging for ever, A2 alone; its peak not found.
  r.Set_FFT_Status_A1(0);
  f->Menu_FFT_A1.Set_Checked(false);
  FFT_Ave = 6;
  r.Set_FFT_Avg_Count_A2(37);
  EXPECT_EQ(Row(Row_4), (std::vector<Text_At>{{"Fp = ...", Col_L, Row_4, Color_CH_A2},
                                               {"Vp = ...", Col_1, Row_4, Color_CH_A2},
                                               {"Av Inf = 37", Col_0, Row_4, Color_CH_A2},
                                               {"Av Inf = ", Col_0, Row_4, fft},
                                               {"Fp =", Col_L, Row_4, fft},
                                               {"Vp =", Col_1, Row_4, fft}}));
  FFT_Ave = 2;
  EXPECT_EQ(Row(Row_4)[2].text, "Av8 = 37");
}

TEST_F(Screen_Text, SpectrumMarkers) {
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Sample_Period_Ps(5000);  // 200 MHz
  r.Set_FFT_Points(4096);
  r.Set_FFT_Status_A1(1);
  f->Menu_FFT_A1.Set_Checked(true);
  FFT_Top_Level_A1 = 0;
  FFT_Scale = 1;  // dBm into 50 ohm
  FFT_Power = 1;
  f->Menu_Markers_1.Set_Checked(true);
  Marker_x = 500;     // a tenth of the span of 100 MHz
  Marker_y = 8192;    // one division down: -10 dBm
  const std::vector<Text_At> row = Row(Row_2);
  EXPECT_EQ(row, (std::vector<Text_At>{{"F = 10.00 MHz", Col_L, Row_2, Color_Markers},
                                        {"F", Col_L, Row_2, Color_FFT},
                                        {"V = -10.00 dBm", Col_1, Row_2, Color_Markers},
                                        {"V =", Col_1, Row_2, Color_FFT},
                                        {"70.71 mVrms  100.0 uW", Col_2, Row_2, Color_Markers}}));
  // Without a sampling rate the frequency cannot be shown.
  r.Set_Sample_Period_Ps(0);
  EXPECT_EQ(Row(Row_2)[0].text, "F = ...");
}

TEST_F(Screen_Text, AnalyserHeaderAndSweepLine) {
  NA_AA_Mode = 1;
  f->Menu_NA.Set_Checked(true);
  Frame_Record& r = Acq_Frame_Info;
  r.Set_Analyser_Kind(1);
  r.Set_Trig_Index(0);
  r.Set_Sweep_Span_mHz(5000000000);  // 5 MHz over 5000 points
  r.Set_HR_Factor(100);
  const int32_t na = Color_NA_Ampl;
  EXPECT_EQ(Row(Row_Top), (std::vector<Text_At>{{"Ref  20.00 dBm", Col_L, Row_Top, na},
                                                 {"Frequency Response Analyzer", 33 + 112, Row_Top, na},
                                                 {"span 5.0000 MHz", 33 + 312, Row_Top, na}}));
  const int32_t info = Color_Extra_Info;
  NA_Clbr_File = "/home/user/cal/through.kvc";
  NA_Use_Clbr = 1;
  Gen_Ampl_mVpp = 1000;
  Na_Clbr_Header.Word[3] = 1000;
  Na_Clbr_Header.Word[4] = static_cast<uint32_t>(Gen_Sinxx_Corr);
  Na_Clbr_Header.Word[5] = static_cast<uint32_t>(Ext_F_Mult);
  EXPECT_EQ(Row(Row_4), (std::vector<Text_At>{{"Fstep = 1.000 kHz", Col_L, Row_4, info},
                                               {"RBW = 1.760 MHz", Col_0, Row_4, info},
                                               {"Clbr. File - through.kvc", Col_1, Row_4, info}}));
  // Taken with another amplitude, or with asynchronous sampling that is off now: marked.
  Gen_Ampl_mVpp = 2000;
  EXPECT_EQ(Row(Row_4)[2].text, "Clbr. File - (!) through.kvc");
  Gen_Ampl_mVpp = 1000;
  Na_Clbr_Header.Word[6] = 1;
  NA_Async_Fs_En = 0;
  EXPECT_EQ(Row(Row_4)[2].text, "Clbr. File - (!) through.kvc");
  NA_Use_Clbr = 0;
  EXPECT_EQ(Row(Row_4)[2].text, "Clbr. File - ...");

  // The antenna analyser: its full scale, reference impedance and calibration.
  f->Menu_NA.Set_Checked(false);
  f->Menu_AA.Set_Checked(true);
  AA_R0 = 75;
  AA_Clbr_File = "osl.kvo";
  AA_Use_Clbr = 1;
  Aa_Clbr_Header.Word[3] = 1000;
  Aa_Clbr_Header.Word[4] = static_cast<uint32_t>(Gen_Sinxx_Corr);
  Aa_Clbr_Header.Word[5] = static_cast<uint32_t>(Ext_F_Mult);
  r.Set_Trig_Index(5000);   // no points after the trigger: no step
  r.Set_HR_Factor(0);
  const int32_t aa = Color_AA_SWR;
  EXPECT_EQ(Row(Row_Top), (std::vector<Text_At>{{"8.0 Vpp max", Col_L, Row_Top, aa},
                                                 {"Antenna Analyzer - 75 Ohm", 33 + 112, Row_Top, aa},
                                                 {"span 5.0000 MHz", 33 + 312, Row_Top, aa}}));
  EXPECT_EQ(Row(Row_4), (std::vector<Text_At>{{"Fstep = ...", Col_L, Row_4, info},
                                               {"RBW = ...", Col_0, Row_4, info},
                                               {"Clbr. File - osl.kvo", Col_1, Row_4, info}}));

  // In a Russian window their words are Russian, as the menus name the two analysers; symbols
  // (RBW) and units stay.
  Lang_Russian = 1;
  EXPECT_EQ(Row(Row_Top), (std::vector<Text_At>{{"8.0 V п-п макс.", Col_L, Row_Top, aa},
                                                 {"Антенный анализатор - 75 Ом", 33 + 112, Row_Top, aa},
                                                 {"полоса 5.0000 MHz", 33 + 312, Row_Top, aa}}));
  EXPECT_EQ(Row(Row_4), (std::vector<Text_At>{{"Fшаг = ...", Col_L, Row_4, info},
                                               {"RBW = ...", Col_0, Row_4, info},
                                               {"Файл калибр. - osl.kvo", Col_1, Row_4, info}}));
  f->Menu_AA.Set_Checked(false);
  f->Menu_NA.Set_Checked(true);
  EXPECT_EQ(Row(Row_Top), (std::vector<Text_At>{{"Опорн. 20.00 dBm", Col_L, Row_Top, na},
                                                 {"Измеритель АЧХ, ФЧХ", 33 + 112, Row_Top, na},
                                                 {"полоса 5.0000 MHz", 33 + 312, Row_Top, na}}));
}

// Values that cannot be computed never print as numbers: every mode over a hostile frame.
TEST_F(Screen_Text, NoValueThatCannotBeComputedPrintsAsANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  auto hostile = [&] {
    Frame_Record& r = Acq_Frame_Info;
    for (int w = 0; w < Frame_Record::Summed_Words; ++w) r.Set_Word(w, 0xFFFFFFFFu);
    r.Set_A1_Code_Sum(nan), r.Set_A2_Code_Sum(inf), r.Set_A1_Code_Sum_Sq(-inf), r.Set_A2_Code_Sum_Sq(nan);
    r.Set_FFT_Peak_dB_A1(nan), r.Set_FFT_Peak_Freq_A1(inf), r.Set_FFT_Peak_dB_A2(-inf);
    r.Set_Recon_Freq_Hz(nan), r.Set_Recon_Fill_Pct(inf);
    r.Set_FFT_Status_A1(1);
    r.Set_FFT_Peak_Valid_A1(1);
    for (int k = 1; k <= 4; ++k) r.Set_Rate_Freq(k, nan);
  };
  auto zeros = [] { Acq_Frame_Info.Clear(); };
  struct Mode {
    const char* name;
    std::function<void(TMFrm&)> set;
  };
  const Mode modes[] = {
      {"scope", [](TMFrm&) {}},
      {"spectrum", [](TMFrm& w) { w.Menu_FFT_A1.Set_Checked(true); }},
      {"network analyser", [](TMFrm& w) { NA_AA_Mode = 1; w.Menu_NA.Set_Checked(true); }},
      {"antenna analyser", [](TMFrm& w) { NA_AA_Mode = 1; w.Menu_AA.Set_Checked(true); AA_R0 = std::nan(""); }},
      {"generator sweep", [](TMFrm& w) { w.SpeedButton_GenOn.Set_Down(true); w.SpeedButton_Sweep.Set_Down(true); }},
      {"reflectometer", [](TMFrm&) { Refl_Cursors = 1; Vel_Factor = INT32_MAX; }},
  };
  for (const auto& frame : {std::function<void()>(hostile), std::function<void()>(zeros)}) {
    for (const Mode& mode : modes) {
      for (const bool double_cursors : {false, true}) {
        SCOPED_TRACE(mode.name);
        Restart();
        frame();
        for (ctl::Menu_Item* m : {&f->Menu_Measure, &f->Menu_Smpl_Info, &f->Menu_Extra_Info})
          m->Set_Checked(true);
        (double_cursors ? f->Menu_Markers_2 : f->Menu_Markers_1).Set_Checked(true);
        f->SpeedButton_Trig_On.Set_Down(true);
        f->Menu_FM_Off.Set_Checked(false);
        Time_Per_Div = 0;
        A1_Sens_uV = nan;
        A2_Sens_uV = inf;
        Trig_Lev_A1 = nan;
        FFT_Zoom_Value = 0;
        IQ_Zoom_Value = 0;
        Debug_Mode = 1;
        mode.set(*f);
        for (const Text_At& t : Paint()) {
          std::string lower = t.text;
          std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
          EXPECT_EQ(lower.find("nan"), std::string::npos) << t;
          EXPECT_EQ(lower.find("inf"), std::string::npos) << t;
          EXPECT_LT(t.text.size(), 60u) << t;  // no endless rows of digits
        }
      }
    }
  }
}

}  // namespace
