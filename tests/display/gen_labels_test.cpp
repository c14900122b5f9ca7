// The generator panel's labels: texts, visibility and colours per generator mode, from the
// settings Controls_To_Settings derived.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "acquisition/controls_to_settings.h"
#include "acquisition/global.h"
#include "acquisition/sc_protocol.h"
#include "display/services.h"
#include "main_window/main_window_fixture.h"
#include "platform/canvas/canvas.h"
#include "window_state/colors.h"

namespace {

// Checks the captions, visibility and font colours that Update_Gen_Labels gives the generator
// panel. The generator settings are globals, so a test writes them and presses mode buttons
// directly, then calls Update and compares the snapshot it returns. SetUp starts from one known
// state, a 1 kHz sine of 2 V peak to peak with the generator on, and a test changes only what its
// mode needs. Later steps within a test build on the state earlier steps left, so their order
// matters.
class Gen_Labels : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    // All mode buttons are released here, so a case has to press only its own.
    for (ctl::Speed_Button* b : {&f->SpeedButton_Sweep, &f->SpeedButton_Pulse, &f->SpeedButton_Mod,
                                 &f->SpeedButton_AWG, &f->SpeedButton_50uS_Noise})
      b->Set_Down(false);
    f->SpeedButton_Sin.Set_Down(true);
    f->SpeedButton_GenOn.Set_Down(true);
    Gen_Freq = 1000000;  // 1 kHz
    Gen_FMult = 1;
    Gen_FSlow = 0;
    Gen_Ampl_mVpp = 2000;
    Gen_Lev_dBm = 0;
    Gen_Lev_50 = 0;
  }
  // Captions are copied whether or not their label is visible, so text and visibility have to be
  // checked separately.
  struct Shown {
    std::string f, v, mod, pulse, vrms;
    bool mod_on, pulse_on, vrms_on;
  };
  // The initialiser fills Shown by position: its order must stay that of the fields.
  Shown Update() {
    Update_Gen_Labels(*f);
    return {f->Label_F.Caption(), f->Label_V.Caption(), f->Label_Mod.Caption(), f->Label_Pulse.Caption(),
            f->Label_Vrms.Caption(), f->Label_Mod.Visible(), f->Label_Pulse.Visible(), f->Label_Vrms.Visible()};
  }
};

TEST_F(Gen_Labels, PlainToneAmplitudeAndLevel) {
  Shown s = Update();
  EXPECT_EQ(s.f, "1.00 kHz");  // no fine part: in the coarse step of 10 Hz
  EXPECT_EQ(s.v, "2.000 V");
  EXPECT_EQ(s.vrms, "707.1 mVrms");
  EXPECT_TRUE(s.vrms_on);
  EXPECT_FALSE(s.mod_on);
  EXPECT_FALSE(s.pulse_on);
  // Gen_Freq is in millihertz and must already contain the fine part: 5 steps of 10 mHz make the
  // 50 added to 1000000.
  Gen_FSlow = 5;
  Gen_Freq = 1000050;
  EXPECT_EQ(Update().f, "1.00005 kHz");  // in the fine step of 10 mHz
  // Into 50 ohm: half the voltage; as a level in dBm.
  Gen_Lev_50 = 1;
  // 1 V peak to peak is 0.3536 V rms, which is 2.5 mW in 50 ohm, and 10 x log10(2.5) = 3.98 dBm.
  Gen_Lev_dBm = 1;
  s = Update();
  EXPECT_EQ(s.v, "1.0000 V");
  EXPECT_EQ(s.vrms, "3.98 dBm");
  // Zero has no logarithm, so dots stand in for the number.
  Gen_Ampl_mVpp = 0;
  EXPECT_EQ(Update().vrms, "... dBm");
  // The labels follow the border colour, dimmed while the generator is off.
  EXPECT_EQ(f->Panel_Gen.Color(), Color_Border);
  EXPECT_EQ(f->Label_F.Font_Color(), Color_Grid_Frame);
  f->SpeedButton_GenOn.Set_Down(false);
  Update();
  EXPECT_EQ(f->Label_V.Font_Color(), Blend_Color(Color_Grid_Frame, Color_Border, 1.5));
}

TEST_F(Gen_Labels, SweepSplitsItsLabelBetweenStartAndStop) {
  f->SpeedButton_Sweep.Set_Down(true);
  Gen_FMult = 2;
  Gen_Freq = 10000000;        // 10 kHz
  // The span is added to the start: 10000000 + 90000000 mHz gives the stop of 100 kHz.
  Gen_Sweep_Span = 90000000;  // to 100 kHz
  const Shown s = Update();
  EXPECT_EQ(s.f, "10.0 kHz  ...  100.0 kHz");  // in the step of 100 Hz
  const Canvas_Font font{"Tahoma", -11, 0, false};
  const int start = Installed_Text_Shapes().Text_Width(font, "10.0 kHz");
  const int whole = Installed_Text_Shapes().Text_Width(font, s.f);
  // The split must fall within the dots: right of the start frequency's text and left of where the
  // stop frequency's text begins.
  EXPECT_GT(Label_F_Split_X, start);
  EXPECT_LT(Label_F_Split_X, whole - Installed_Text_Shapes().Text_Width(font, "100.0 kHz"));
}

TEST_F(Gen_Labels, PulseNoiseAndModulation) {
  struct Case {
    const char* name;
    std::function<void(TMFrm&)> set;
    std::string f, mod, pulse;
    bool mod_on, pulse_on, vrms_on;
  };
  const Case cases[] = {
      {"pulse: width, period and duty",
       [](TMFrm& w) {
         w.SpeedButton_Pulse.Set_Down(true);
         Gen_TMult = 2;
         // In nanoseconds; the duty is 2500 / 10000 = 25 %.
         Gen_Pulse_Width = 2500;
         Gen_Period = 10000;
       },
       "tp = 2.5 uS    T = 10.0 uS", "", "25.000 %  ", false, true, false},
      {"pulse without a period",
       [](TMFrm& w) {
         w.SpeedButton_Pulse.Set_Down(true);
         Gen_TMult = 0;
         Gen_Pulse_Width = 0;
         // With a period of 0 the duty has no value, so the label shows dots.
         Gen_Period = 0;
       },
       "tp = 0 nS    T = 0 nS", "", "... %  ", false, true, false},
      {"noise", [](TMFrm& w) { w.SpeedButton_50uS_Noise.Set_Down(true); }, "Noise", "", "", false, false, true},
      {"AM from the internal source",
       [](TMFrm& w) {
         w.SpeedButton_Mod.Set_Down(true);
         Gen_Mod_Type = 0;
         Gen_Mod_Src = 0;
         // Tenths of a percent for AM and SUM, so 500 reads 50.0%; PM below takes hundredths, so
         // 150 reads 1.50.
         Gen_Mod_Param = 500;
         Gen_MF_Fast = 1;
         Gen_MF_Slow = 0;
         Gen_MF_Mult = 0;
         Gen_MF_Shape = 0;
       },
       "1.00 kHz", "AM 50.0%   1 Hz", "", true, false, false},
      {"FM from A1, per division",
       [](TMFrm& w) {
         w.SpeedButton_Mod.Set_Down(true);
         Gen_Mod_Type = 1;
         Gen_Mod_Src = 1;
         Gen_Mod_Param = 100;
         Gen_DF_Mult = 1;
       },
       "1.00 kHz", "FM 2.000 kHz / Div   CH A1", "", true, false, false},
      {"PM from the AWG, noise as the modulating shape ignored",
       [](TMFrm& w) {
         w.SpeedButton_Mod.Set_Down(true);
         Gen_Mod_Type = 2;
         Gen_Mod_Src = 8;
         Gen_Mod_Param = 150;
       },
       "1.00 kHz", "PM 1.50   AWG", "", true, false, false},
      {"SUM with internal noise",
       [](TMFrm& w) {
         w.SpeedButton_Mod.Set_Down(true);
         Gen_Mod_Type = 3;
         Gen_Mod_Src = 0;
         Gen_Mod_Param = 1000;
         Gen_MF_Shape = 7;
       },
       "1.00 kHz", "SUM 100.0%   Noise ", "", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restarting the fixture by hand keeps one case's buttons from leaking into the next. The
    // calls stay paired, since the framework ran SetUp before the loop and runs TearDown after it.
    TearDown();
    SetUp();
    c.set(*f);
    const Shown s = Update();
    EXPECT_EQ(s.f, c.f);
    // A hidden label's text is not compared; the empty strings in the table only fill the field.
    if (c.mod_on) EXPECT_EQ(s.mod, c.mod);
    if (c.pulse_on) EXPECT_EQ(s.pulse, c.pulse);
    EXPECT_EQ(s.mod_on, c.mod_on);
    EXPECT_EQ(s.pulse_on, c.pulse_on);
    EXPECT_EQ(s.vrms_on, c.vrms_on);
  }
  // The rms label beside the modulation only where the panel is wide enough.
  f->SpeedButton_Mod.Set_Down(true);
  // Still in the state of the last case, SUM modulation at 2 V.
  f->Panel_Gen.Set_Width(600);
  EXPECT_TRUE(Update().vrms_on);
  // AM halves the amplitude shown.
  Gen_Mod_Type = 0;
  EXPECT_EQ(Update().v, "1.0000 V");
}

TEST_F(Gen_Labels, GeneratorProgram) {
  f->SpeedButton_AWG.Set_Down(true);
  Gen_TF_Value = 1250;
  // Full scale is 4000 mV. Below, 1000 mV is 25 %, and the 50 ohm load halves it to 12.5 %.
  Gen_Ampl_mVpp = 4000;
  Awg_Uploaded = 0;
  Shown s = Update();
  EXPECT_EQ(s.f, "1.250 uS");
  EXPECT_EQ(s.v, "100.00 %");
  EXPECT_EQ(s.mod, "File not loaded");
  EXPECT_TRUE(s.mod_on);
  EXPECT_FALSE(s.vrms_on);
  Lang_Russian = 1;
  EXPECT_EQ(Update().mod, "Файл не загружен");
  Gen_Ampl_mVpp = 1000;
  Gen_Lev_50 = 1;
  EXPECT_EQ(Update().v, "12.500 %");
  AWG_File = "/home/user/gen/chirp.kvg";
  // Once uploaded, the file's name replaces the warning, without its directories.
  Awg_Uploaded = 1;
  EXPECT_EQ(Update().mod, "chirp.kvg");
  // A load's message: its first line, then its second for the last two ticks.
  Awg_Message = "chirp.kvg\r\nLine 12: unknown word";
  Awg_Msg_Countdown = 5;
  EXPECT_EQ(Update().mod, "chirp.kvg");
  Awg_Msg_Countdown = 2;
  EXPECT_EQ(Update().mod, "Line 12: unknown word");
  // The countdown is still 2, yet a message with no second line keeps showing its only one.
  Awg_Message = "Assembled";
  EXPECT_EQ(Update().mod, "Assembled");
}

}  // namespace
