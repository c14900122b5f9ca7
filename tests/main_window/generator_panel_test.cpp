// The generator panel's controls through the user's path: the two value bars in each mode, the
// amplitude bar, the range, mode and waveform buttons, the program's waveform list, and what
// the double clicks on the labels open.
#include <gtest/gtest.h>

#include <functional>

#include "acquisition/controls_to_settings.h"
#include "acquisition/sc_protocol.h"
#include "display/services.h"
#include "files/services.h"
#include "generator_fixture.h"
#include "main_window/dialogs/dinput.h"
#include "main_window/panel/generator_panel.h"

namespace {

class Generator_Panel : public Generator_Window {
 protected:
  // Puts the panel into a mode as its button does (nullptr: the plain waveform).
  void Mode(ctl::Speed_Button* button) {
    for (ctl::Speed_Button* b : f->Mode_Buttons()) b->Set_Down(false);
    if (button) button->Set_Down(true);
    Apply_Settings(*f);
    Settings_Changed = 0;
  }
  void Scroll(ctl::Scroll_Bar& bar, int to) { bar.User_Scroll(ctl::Scroll_Code::Track, to); }
};

TEST_F(Generator_Panel, TheTwoBarsInEachMode) {
  struct Case {
    const char* name;
    ctl::Speed_Button TMFrm::*mode;  // nullptr: plain
    int32_t *first, *second;         // the settings behind TF_1 and TF_0
    int start_1, start_0;
    bool tf1;                        // the bar moved
    int to;
    int end_1, end_0;                // both values afterwards
  };
  const Case cases[] = {
      {"plain coarse", nullptr, &Gen_FFast, &Gen_FSlow, 100, 0, true, 9000, 9000, 0},
      {"plain fine", nullptr, &Gen_FFast, &Gen_FSlow, 100, 0, false, 50, 100, 50},
      {"sweep start", &TMFrm::SpeedButton_Sweep, &Gen_FStart, &Gen_FSweep, 1000, 5000, true, 4000, 4000, 5000},
      {"sweep start past the stop", &TMFrm::SpeedButton_Sweep, &Gen_FStart, &Gen_FSweep, 1000, 5000, true, 7000, 7000, 7000},
      {"sweep stop below the start", &TMFrm::SpeedButton_Sweep, &Gen_FStart, &Gen_FSweep, 1000, 5000, false, 500, 500, 500},
      {"pulse width past the period", &TMFrm::SpeedButton_Pulse, &Gen_TPulse, &Gen_TPer, 1000, 2000, true, 3000, 3000, 3000},
      {"pulse period", &TMFrm::SpeedButton_Pulse, &Gen_TPulse, &Gen_TPer, 1000, 2000, false, 1500, 1000, 1500},
      {"modulated coarse", &TMFrm::SpeedButton_Mod, &Gen_FFast, &Gen_FSlow, 100, 0, true, 20, 20, 0},
      {"program step", &TMFrm::SpeedButton_AWG, &Gen_AWG_FFast, &Gen_AWG_FSlow, 0, 1, false, 40, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *c.first = c.start_1;
    *c.second = c.start_0;
    Mode(c.mode ? &(f->*c.mode) : nullptr);
    ASSERT_EQ(f->ScrollBar_TF_1.Position(), c.start_1);
    ASSERT_EQ(f->ScrollBar_TF_0.Position(), c.start_0);
    Scroll(c.tf1 ? f->ScrollBar_TF_1 : f->ScrollBar_TF_0, c.to);
    EXPECT_EQ(*c.first, c.end_1);
    EXPECT_EQ(*c.second, c.end_0);
    EXPECT_EQ(f->ScrollBar_TF_1.Position(), c.end_1);
    EXPECT_EQ(f->ScrollBar_TF_0.Position(), c.end_0);
    EXPECT_EQ(Settings_Changed, 1);
  }
  // What reaches the instrument: a 9 kHz tone, a sweep from 5 kHz over 20 kHz.
  Mode(nullptr);
  Scroll(f->ScrollBar_TF_1, 900);
  EXPECT_EQ(Gen_Freq, 9000000);
  EXPECT_EQ(Reg(Reg_DDS_Start), 6333186976u);  // 9 kHz x 2^48 / 4e8
  Gen_FStart = 500;
  Gen_FSweep = 2500;
  Mode(&f->SpeedButton_Sweep);
  EXPECT_EQ(Reg(Reg_Gen_Mode) & 7, 1u);
  EXPECT_EQ(Gen_Sweep_Span, 20000000);
}

TEST_F(Generator_Panel, AScrollThatDoesNotMoveTheThumbAppliesNothing) {
  for (ctl::Scroll_Bar* bar : {&f->ScrollBar_TF_1, &f->ScrollBar_TF_0, &f->ScrollBar_Amplitude}) {
    SCOPED_TRACE(bar->Name());
    const int32_t ffast = Gen_FFast, fslow = Gen_FSlow, ampl = Gen_Ampl;
    bar->User_Scroll(ctl::Scroll_Code::End_Scroll, bar->Position());
    EXPECT_EQ(Settings_Changed, 0);
    EXPECT_EQ(Gen_FFast, ffast);
    EXPECT_EQ(Gen_FSlow, fslow);
    EXPECT_EQ(Gen_Ampl, ampl);
  }
}

TEST_F(Generator_Panel, TheAmplitudeThumbShowsTheAmplitudeInEffect) {
  Scroll(f->ScrollBar_Amplitude, 1000);  // top-down: 3000 mV
  EXPECT_EQ(Gen_Ampl, 3000);
  EXPECT_EQ(Reg(Reg_Gen_Ampl_mV), 3000u);
  EXPECT_EQ(f->ScrollBar_Amplitude.Position(), 1000);
  // With the DC level at +1 V the positive mode leaves room for 2.3 V only.
  Gen_DC_Shift = 1000;
  Scroll(f->ScrollBar_Amplitude, 0);
  EXPECT_EQ(Gen_Ampl, 4000);
  EXPECT_EQ(Gen_Ampl_mVpp, 2300);
  EXPECT_EQ(Reg(Reg_Gen_Ampl_mV), 2300u);
  EXPECT_EQ(f->ScrollBar_Amplitude.Position(), 1700) << "not where it was dropped";
}

TEST_F(Generator_Panel, RangeModeAndWaveformButtons) {
  f->SpeedButton_1M_50mS.User_Click();
  EXPECT_EQ(Gen_FMult, 2);
  EXPECT_EQ(Gen_Freq, 10000000);  // 100 x 1000 x 10^2 mHz: 10 kHz
  EXPECT_EQ(Settings_Changed, 1);
  f->SpeedButton_Rect.User_Click();
  EXPECT_EQ(Reg(Reg_Gen_Wave) & 7, 3u);
  f->SpeedButton_50uS_Noise.User_Click();
  EXPECT_EQ(Gen_FMult, 5);
  EXPECT_EQ(Reg(Reg_Gen_Wave) & 7, 7u);
  EXPECT_FALSE(f->ScrollBar_TF_1.Enabled());

  // In pulse mode the same buttons are time ranges, slowest first.
  f->SpeedButton_Pulse.User_Click();
  EXPECT_EQ(Reg(Reg_Gen_Mode) & 7, 7u);
  EXPECT_EQ(f->SpeedButton_10K_5S.Caption(), "5 S");
  f->SpeedButton_100K_500mS.User_Click();
  EXPECT_EQ(Gen_TMult, 4);
  EXPECT_EQ(Gen_FMult, 5) << "the frequency range stays";
  f->SpeedButton_50uS_Noise.User_Click();
  EXPECT_EQ(Gen_TMult, 0);
  EXPECT_EQ(Gen_Period, 2000 * 5);  // 2000 steps of 5 ns
  // Pressed again, a mode button goes up: the plain waveform.
  f->SpeedButton_Pulse.User_Click();
  EXPECT_FALSE(f->SpeedButton_Pulse.Down());
  EXPECT_EQ(Reg(Reg_Gen_Mode) & 7, 0u);
}

TEST_F(Generator_Panel, TheProgramsWaveformList) {
  f->SpeedButton_AWG.User_Click();
  ASSERT_TRUE(f->ComboBox_AWG.Reachable());
  f->ComboBox_AWG.Add("sine", 0);
  f->ComboBox_AWG.Add("ramp", 1024);
  f->ComboBox_AWG.User_Select(1);
  EXPECT_EQ(AWG_Select, 1024);
  EXPECT_EQ(Reg(Reg_AWG_Select), 1024u);
  f->ComboBox_AWG.User_Close_Up();
  EXPECT_TRUE(f->ComboBox_AWG.Visible());
}

TEST_F(Generator_Panel, DoubleClicksOnTheLabels) {
  // Outside AWG mode the label panel and the modulation and pulse labels open the dialog.
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{&f->Panel_Gen, &f->Label_Mod,
                                                               &f->Label_Pulse}) {
    ui.Expect_Modal("Form_GeneratorSet");
    c->On_Dbl_Click();
  }

  // Where a press falls on the frequency label: left or right of the split the label painter
  // puts between the two values of a sweep or a pulse.
  struct Case {
    const char* name;
    ctl::Speed_Button TMFrm::*mode;
    bool left;
    int32_t keypad_mode;
    bool shown;
  };
  const Case cases[] = {
      {"plain", nullptr, true, 0, true},
      {"modulated", &TMFrm::SpeedButton_Mod, false, 0, true},
      {"sweep start", &TMFrm::SpeedButton_Sweep, true, 1, true},
      {"sweep stop", &TMFrm::SpeedButton_Sweep, false, 2, true},
      {"pulse width", &TMFrm::SpeedButton_Pulse, true, 6, false},
      {"pulse period", &TMFrm::SpeedButton_Pulse, false, 7, false},
      {"program, none in the instrument", &TMFrm::SpeedButton_AWG, true, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mode(c.mode ? &(f->*c.mode) : nullptr);
    Label_F_Split_X = 0;
    Update_Gen_Labels(*f);
    const bool split = c.mode == &TMFrm::SpeedButton_Sweep || c.mode == &TMFrm::SpeedButton_Pulse;
    if (split) {
      ASSERT_GT(Label_F_Split_X, 10) << f->Label_F.Caption();
    }
    const int x = c.left ? Label_F_Split_X - 1 : Label_F_Split_X + 1;
    f->Label_F.On_Mouse_Down(ctl::Mouse_Button::Left, 0, x, 5);
    EXPECT_EQ(Form_DInput->Mode, c.keypad_mode);
    if (c.shown) ui.Expect_Modal("Form_DInput");
    f->Label_F.On_Dbl_Click();
  }
  Mode(nullptr);
  ui.Expect_Modal("Form_DInput", [] { EXPECT_EQ(Form_DInput->Mode, 3); });
  f->Label_V.On_Dbl_Click();
  for (const uint8_t dbm : {0, 1}) {
    Gen_Lev_dBm = dbm;
    ui.Expect_Modal("Form_DInput", [dbm] { EXPECT_EQ(Form_DInput->Mode, dbm ? 4 : 5); });
    f->Label_Vrms.On_Dbl_Click();
  }
  // No program in the instrument: the level label does nothing in AWG mode.
  Mode(&f->SpeedButton_AWG);
  f->Label_V.On_Dbl_Click();
  EXPECT_EQ(Settings_Changed, 0);
}

// In AWG mode the labels offer the program's own defaults, and the label panel opens a program.
TEST_F(Generator_Panel, AProgramsDefaultsComeBackOnRequest) {
  Mode(&f->SpeedButton_AWG);
  Awg_Uploaded = 1;
  Gen_AWG_FFast = 3;
  Gen_AWG_FSlow = 4;
  Gen_Ampl = 3000;

  // None given: said so, nothing changes.
  Awg_Default_Clock = Awg_Default_Ampl = -1;
  ui.Expect_Box("AWG ", "There is no default value");
  f->Label_F.On_Dbl_Click();
  ui.Expect_Box("AWG ", "There is no default value");
  f->Label_V.On_Dbl_Click();
  EXPECT_EQ(Settings_Changed, 0);

  // Given, and refused: nothing changes; accepted: the step time and the amplitude come back.
  Awg_Default_Clock = 123456;
  Awg_Default_Ampl = 25;
  ui.Expect_Box("AWG ", "Restore default value?", ui::IDNO);
  f->Label_F.On_Dbl_Click();
  EXPECT_EQ(Gen_AWG_FFast, 3);
  EXPECT_EQ(Settings_Changed, 0);
  ui.Expect_Box("AWG ", "Restore default value?", ui::IDYES);
  f->Label_F.On_Dbl_Click();
  EXPECT_EQ(Gen_AWG_FFast, 12);
  EXPECT_EQ(Gen_AWG_FSlow, 3456);
  EXPECT_EQ(Settings_Changed, 1);
  Lang_Russian = 1;
  ui.Expect_Box("Генератор ПФ", "Восстановить исходное значение амплитуды?", ui::IDYES);
  f->Label_V.On_Dbl_Click();
  EXPECT_EQ(Gen_Ampl, 1000);
  EXPECT_EQ(Gen_Ampl_mVpp, 1000);

  // The label panel opens a generator program (here the open dialog is cancelled).
  ui.Expect_File("");
  f->Panel_Gen.On_Dbl_Click();
  EXPECT_EQ(ui.file_dialogs.size(), 1u);
}

}  // namespace
