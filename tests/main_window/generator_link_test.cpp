// The generator end to end: what the panel, the keypad and the generator dialog set reaches the
// simulated instrument, whose generator feeds A2 ("A2 <- Generator"), and shows in the A2 trace:
// its frequency, level, waveform and modulation; Cancel in the dialog brings the old signal back;
// a square wave is drawn with its two levels only.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "display/frame_painter.h"
#include "display/painter_state.h"
#include "link_fixture.h"
#include "main_window/dialogs/dinput.h"
#include "main_window/dialogs/genset.h"
#include "platform/canvas/raster.h"
#include "window_state/colors.h"
#include "window_state/plot_geometry.h"

namespace {

constexpr double Codes_Per_mV = 65536.0 / 8 / 1000;  // at 1 V/div

class Generator_Link : public Main_Window_Link {
 protected:
  // The instrument running with its generator on and fed into A2, shown at 1 V/div with plain
  // samples, triggered on A2 rising.
  void Start() {
    Connect();
    f->SpeedButton_GenOn.User_Click();
    if (!f->Menu_CH_GEN.Checked()) f->Menu_CH_GEN.User_Click();
    f->SpeedButton_1V_A2.User_Click();
    f->SpeedButton_50uS.User_Click();
    f->Menu_Smpl_Max.User_Click();
    f->Menu_CH_A2.Set_Checked(true);
    f->ComboBox_Trig_Src.User_Select(1);
    if (!f->SpeedButton_Trig_On.Down()) f->SpeedButton_Trig_On.User_Click();
    A2_Zero = 32768;
    Trig_Lev_A2 = 32768 + static_cast<int32_t>(500 * Codes_Per_mV);  // +0.5 V
    Apply_Settings(*f);
    f->SpeedButton_Run.User_Click();
  }
  // Frames taken once the latest settings were acknowledged.
  static bool New_Frames(uint32_t n = 2) {
    if (!Run_Until([] { return Settings_Changed == 0 && Settings_Acked == 1; })) return false;
    const uint32_t from = Acq_Frame_Info.Acq_Frame_Serial();
    return Run_Until([&] { return Acq_Frame_Info.Acq_Frame_Serial() >= from + n; }, 400);
  }
  static std::vector<int32_t> A2() {
    const auto t = Trace_Buffers.Min(Channel::A2);
    return {t.begin(), t.begin() + Acq_Frame_Info.Analog_Count()};
  }
  static double Span_Seconds(size_t samples) {
    return static_cast<double>(samples) * static_cast<double>(Acq_Frame_Info.Sample_Period_Ps()) * 1e-12;
  }
  // What the trace shows: its extremes in mV, and the times between its rising passes through
  // the middle, in seconds.
  struct Seen {
    double low_mv = 0, high_mv = 0;
    std::vector<double> periods;
    double Mean_Period() const {
      double sum = 0;
      for (double p : periods) sum += p;
      return periods.empty() ? 0 : sum / static_cast<double>(periods.size());
    }
  };
  static Seen Look() {
    const std::vector<int32_t> a2 = A2();
    Seen s;
    if (a2.size() < 2) return s;
    const auto [lo, hi] = std::minmax_element(a2.begin(), a2.end());
    s.low_mv = (*lo - 32768) / Codes_Per_mV;
    s.high_mv = (*hi - 32768) / Codes_Per_mV;
    const int32_t mid = (*lo + *hi) / 2;
    const double dt = Span_Seconds(1);
    double last = -1;
    for (size_t i = 1; i < a2.size(); ++i)
      if (a2[i - 1] < mid && a2[i] >= mid) {
        const double t = static_cast<double>(i) * dt;
        if (last >= 0) s.periods.push_back(t - last);
        last = t;
      }
    return s;
  }
  // Types `text` into the keypad opened by a double click on `label` and presses unit `unit`.
  void Keypad(ctl::Label& label, const std::string& text, ctl::Button TForm_DInput::*unit) {
    ui.Expect_Modal("Form_DInput", [&] {
      Form_DInput->Edit_Param.User_Type(text);
      (Form_DInput->*unit).User_Click();
    });
    if (label.On_Mouse_Down) label.On_Mouse_Down(ctl::Mouse_Button::Left, 0, 1, 1);
    label.On_Dbl_Click();
  }
};

TEST_F(Generator_Link, FrequencyLevelAndWaveformShowOnA2) {
  Start();
  // A 40 kHz sine of 3 Vpp set on the keypad; the positive mode puts it from 0 V up.
  Keypad(f->Label_F, "40", &TForm_DInput::Button_kHz_V);
  Keypad(f->Label_V, "3000", &TForm_DInput::Button_Hz_mV);
  EXPECT_EQ(Gen_FMult, 1);
  EXPECT_EQ(Gen_Ampl, 3000);
  ASSERT_TRUE(New_Frames());
  Seen s = Look();
  EXPECT_NEAR(s.low_mv, 0, 40);
  EXPECT_NEAR(s.high_mv, 3000, 40);
  ASSERT_GE(s.periods.size(), 5u);
  EXPECT_NEAR(s.Mean_Period(), 25e-6, 0.5e-6);
  // Triggered where it rises through +0.5 V.
  const std::vector<int32_t> a2 = A2();
  const auto trig = static_cast<size_t>(Acq_Frame_Info.Trig_Index());
  ASSERT_LT(trig + 1, a2.size());
  EXPECT_LT(a2[trig], a2[trig + 1]);
  EXPECT_NEAR(a2[trig], Trig_Lev_A2, 1024);
  // The frequency meter on A2 reads the generator: 4000 periods in its 0.1 s gate.
  f->Menu_FM_A2.User_Click();
  ASSERT_TRUE(Run_Until([] { return Acq_Frame_Info.Freq_Meter_Count() >= 3999 &&
                                    Acq_Frame_Info.Freq_Meter_Count() <= 4001; }));

  // The coarse bar halves the frequency; a square wave has two levels only; the amplitude bar
  // (top-down) lowers it; the DC level moves it down.
  f->SpeedButton_02mS.User_Click();
  f->ScrollBar_TF_1.User_Scroll(ctl::Scroll_Code::Track, 200);  // 200 x 10 Hz
  f->SpeedButton_Rect.User_Click();
  f->ScrollBar_Amplitude.User_Scroll(ctl::Scroll_Code::Track, 4000 - 1000);
  Gen_DC_Shift = -500;
  Apply_Settings(*f);
  ASSERT_TRUE(New_Frames());
  s = Look();
  EXPECT_NEAR(s.low_mv, -500, 40);
  EXPECT_NEAR(s.high_mv, 500, 40);
  EXPECT_NEAR(s.Mean_Period(), 500e-6, 5e-6);
  std::vector<int32_t> levels = A2();
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  EXPECT_EQ(levels.size(), 2u);

  // Off: A2 shows its own input again, the simulator's 1 kHz sine of 1 Vpp.
  f->SpeedButton_GenOn.User_Click();
  ASSERT_TRUE(New_Frames());
  s = Look();
  EXPECT_NEAR(s.low_mv, -500, 40);
  EXPECT_NEAR(s.high_mv, 500, 40);
  EXPECT_NEAR(s.Mean_Period(), 1e-3, 10e-6);
}

TEST_F(Generator_Link, ModulationFromTheDialogShowsAndCancelTakesItBack) {
  Start();
  f->SpeedButton_1mS.User_Click();        // 10 ms: ten turns of a 1 kHz modulation
  Keypad(f->Label_F, "20", &TForm_DInput::Button_kHz_V);
  f->SpeedButton_Mod.User_Click();        // AM, internal 100 Hz sine, 70 % (the defaults)
  Gen_MF_Fast = 1000;                     // 1 kHz
  Apply_Settings(*f);
  ASSERT_TRUE(New_Frames());
  // 70 % depth: the envelope swings between 15 % and 85 % of the 2 V output.
  Seen am = Look();
  EXPECT_NEAR(am.high_mv - am.low_mv, 2000 * 0.85, 60);

  ui.Expect_Modal("Form_GeneratorSet", [&] {
    TForm_GeneratorSet& g = *Form_GeneratorSet;
    g.ScrollBar_Mod_Param.User_Scroll(ctl::Scroll_Code::Track, 1000);  // 100 %: the full swing
    ASSERT_TRUE(New_Frames());
    const Seen full = Look();
    EXPECT_NEAR(full.high_mv - full.low_mv, 2000, 60);

    // FM by 10 kHz: the carrier's periods spread between those of 10 and 30 kHz.
    g.SpeedButton_FM.User_Click();
    g.ScrollBar_Mod_Param.User_Scroll(ctl::Scroll_Code::Track, 1000);
    ASSERT_TRUE(New_Frames());
    const Seen fm = Look();
    ASSERT_GT(fm.periods.size(), 20u);
    const auto [shortest, longest] = std::minmax_element(fm.periods.begin(), fm.periods.end());
    EXPECT_LT(*shortest, 1 / 25e3);
    EXPECT_GT(*longest, 1 / 15e3);
    EXPECT_NEAR(fm.high_mv - fm.low_mv, 2000, 60) << "FM keeps the amplitude";

    // AM at full depth by D4 (the simulator's 1 kHz square): the carrier at its full swing
    // while D4 is high, and gone, leaving the middle of the swing (1 V), while it is low.
    g.SpeedButton_AM.User_Click();
    g.SpeedButton_ESrc_D4.User_Click();
    ASSERT_TRUE(New_Frames());
    const Seen gated = Look();
    EXPECT_NEAR(gated.high_mv - gated.low_mv, 2000, 60);
    const std::vector<int32_t> a2 = A2();
    const int32_t mid_code = 32768 + static_cast<int32_t>(1000 * Codes_Per_mV);
    const auto middle = std::count_if(a2.begin(), a2.end(), [&](int32_t c) { return std::abs(c - mid_code) <= 256; });
    EXPECT_NEAR(static_cast<double>(middle) / static_cast<double>(a2.size()), 0.5, 0.05);
  }, ctl::mrCancel);
  f->Menu_GeneratorSet.User_Click();
  // Cancel: the 70 % AM again.
  ASSERT_TRUE(New_Frames());
  const Seen back = Look();
  EXPECT_NEAR(back.high_mv - back.low_mv, am.high_mv - am.low_mv, 60);
}

// A square wave holds two levels, and a trace drawn with vectors from whole samples shows those
// two and no third: every pixel column of it begins and ends on one of them, also where an edge
// falls between two columns (the 2.5 kHz square at 1 ms/div put a step at half height there).
// At every time base whose samples lie at most a pixel apart, with a square of 2.5 kHz times a
// power of ten (up to 250 kHz: the fastest ranges have the sine alone) that shows some periods.
TEST_F(Generator_Link, ASquareWaveIsDrawnWithItsTwoLevelsOnly) {
  Start();
  f->ComboBox_Trig_Src.User_Select(0);  // on A1's sine, as a user who looks at both
  f->SpeedButton_Rect.User_Click();
  f->Menu_Smpl_5000.User_Click();
  f->Menu_Vectors.User_Click();
  f->Menu_CH_A1.Set_Checked(false);
  Gen_FSlow = 0;
  int drawn = 0;
  for (ctl::Speed_Button* b : f->Time_Div_Buttons()) {
    b->User_Click();
    if (Time_Per_Div >= 100'000'000) continue;  // the roll mode's time bases
    const double tpd = static_cast<double>(Time_Per_Div) * 1e-9;
    // FFast x 10^FMult Hz: 2.5 kHz at 1 ms/div, 25 Hz at 50 ms/div, 250 kHz at 5 us/div and faster.
    const int decade = std::clamp(static_cast<int>(std::ceil(std::log10(1e-3 / tpd))), -2, 2);
    Gen_FMult = std::min(decade + 2, 2);
    Gen_FFast = decade > 0 ? 25 * (decade == 1 ? 10 : 100) : 25;
    Apply_Settings(*f);
    ASSERT_TRUE(New_Frames()) << b->Name();
    const Frame_Record& r = Acq_Frame_Info;
    if (Pixels_Per_Sample(r.Sample_Period_Ps()) > 1) continue;  // vectors between samples slope
    SCOPED_TRACE(b->Name());
    std::vector<int32_t> levels = A2();
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    ASSERT_EQ(levels.size(), 2u);
    Draw_Scope_Frame(*f);
    // The trace's rows in each column of the plot.
    const uint32_t ink = raster::Pixel_Of(Color_CH_A2);
    std::vector<std::pair<int, int>> columns;  // top and bottom row
    for (int x = Plot_Left; x < Plot_Left + Plot_Width; ++x) {
      int top = -1, bottom = -1;
      for (int y = Plot_Top; y <= Plot_Top + Plot_Height; ++y)
        if ((f->Back_Buffer.Row(y)[x] & 0xFFFFFF) == ink) {
          if (top < 0) top = y;
          bottom = y;
        }
      if (top >= 0) columns.push_back({top, bottom});
    }
    ASSERT_GT(columns.size(), static_cast<size_t>(Plot_Width) / 2);
    int high = INT_MAX, low = -1;
    for (const auto& [top, bottom] : columns) {
      high = std::min(high, top);
      low = std::max(low, bottom);
    }
    int edges = 0, off_level = 0;
    std::string first_off;
    for (size_t x = 0; x < columns.size(); ++x) {
      const auto [top, bottom] = columns[x];
      edges += top != bottom;
      if ((top == high || top == low) && (bottom == high || bottom == low)) continue;
      if (off_level++ == 0)
        first_off = "column " + std::to_string(x) + " runs from row " + std::to_string(top) + " to " +
                    std::to_string(bottom) + "; the levels are rows " + std::to_string(high) + " and " +
                    std::to_string(low);
    }
    EXPECT_EQ(off_level, 0) << first_off;
    EXPECT_GE(edges, 2);
    ++drawn;
  }
  EXPECT_GE(drawn, 10);
}

}  // namespace
