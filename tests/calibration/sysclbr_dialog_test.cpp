// The System Calibrate dialog against the UI fake, with the analysis results fed by hand: what
// showing it does to the main window and the controls, the register fields each test set-up
// produces, the live edits and trims, the result texts and verdicts, and how the automatic
// calibrations stop when they cannot complete.
#include <gtest/gtest.h>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "calibration/clbr_adc.h"
#include "calibration/sysclbr.h"
#include "main_window/main_window_fixture.h"
#include "platform/numbers.h"

namespace {

class Sys_Clbr_Dialog : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    Set_Decimal_Separator('.');
    Use_Model(35);  // generator and A2
    Device_Connected = 1;
    Set_Default_Clbr();
  }
  void TearDown() override {
    Device_Connected = 0;
    Main_Window_Test::TearDown();
  }
  void Use_Model(int32_t code) {
    WIN_DT = code;
    Setup_Interface(*f);
  }
  TForm_CLBR& d() { return *Form_CLBR; }
  // The dialog as its modal show leaves it.
  void Show() {
    d().Set_Showing_Modal(true);
    d().FormShow();
  }
  // A block of the analysis arrives; the timer's next tick takes it.
  static void Block(const Sys_Clbr_Result_Array& r) {
    Set_Sys_Clbr_Results(r);
    Sys_Clbr_Ready = 1;
  }
  const Register_Image& regs = Device_Register_Image;
};

TEST_F(Sys_Clbr_Dialog, ShowTakesOverTheDisplayAndLoadsTheRecord) {
  f->Menu_FFT_A1.Set_Checked(true);
  f->Menu_Persistence.Set_Checked(true);
  f->Menu_Vectors.Set_Checked(true);
  f->Menu_A1_x10.Set_Checked(true);
  f->SpeedButton_Strobo.Set_Down(true);
  FFT_Size = 3;
  LAST_VALID_SYS_CLBR.Set(ADC0_OFFSET, int8_t{-5});
  LAST_VALID_SYS_CLBR.Set(Gen_Clbr_V2, int16_t{-27100});
  LAST_VALID_SYS_CLBR.Set(Freq_Adj_Point(2), int16_t{-310});
  Show();

  EXPECT_FALSE(f->Menu_FFT_A1.Checked());
  EXPECT_FALSE(f->Menu_Persistence.Checked());
  EXPECT_TRUE(f->Menu_Sinxx.Checked());
  EXPECT_TRUE(f->Menu_A1_x1.Checked());
  EXPECT_TRUE(f->Menu_CH_A2.Checked());
  EXPECT_TRUE(f->Menu_CH_D4.Checked());
  EXPECT_FALSE(f->SpeedButton_Strobo.Down());
  EXPECT_EQ(FFT_Size, 7);
  EXPECT_EQ(FFT_Win, 2);

  EXPECT_EQ(d().ScrollBar_ADC0_OFFSET.Position(), -5);
  EXPECT_EQ(d().ScrollBar_ADC0_GAIN.Position(), 128);
  EXPECT_EQ(d().ScrollBar_Dith_PH_A1.Position(), 176);
  EXPECT_EQ(d().Edit_V2.Text(), "-2.7100");
  EXPECT_EQ(d().Edit_FPnt_2.Text(), "-3.10");
  EXPECT_EQ(d().Edit_Ref_Freq.Text(), "5000000.0");
  EXPECT_EQ(d().ScrollBar_FREQ_ADJ.Position(), Ppm_To_Freq_Adj_Code(0));
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(Gen_Clbr_V2), -27100) << "showing changes nothing in the record";
  for (ctl::Speed_Button* b : d().Test_Buttons()) EXPECT_FALSE(b->Down()) << b->Name();
  EXPECT_TRUE(d().SpeedButton_Thresh_3.Down());
  EXPECT_EQ(Sys_Clbr_D_Thresh_uV, 2500000);
  EXPECT_TRUE(d().Button_OK.Enabled());
  EXPECT_EQ(Sys_Clbr_Active, 1);
  EXPECT_TRUE(d().Timer_Sys_Clbr.Timer_Enabled());
  EXPECT_EQ(d().Label_ADC_A1_STAT.Caption(), "-");
  EXPECT_EQ(d().Active_Control, &d().Button_Cancel);

  d().Button_Cancel.User_Click();
  EXPECT_EQ(d().Modal_Result(), ctl::mrCancel);
  EXPECT_EQ(Sys_Clbr_Active, 0);
  EXPECT_FALSE(d().Timer_Sys_Clbr.Timer_Enabled());
}

TEST_F(Sys_Clbr_Dialog, WithoutAnInstrumentNothingIsAnalysedAndOKIsOff) {
  Device_Connected = 0;
  Show();
  EXPECT_FALSE(d().Button_OK.Enabled());
  EXPECT_EQ(Sys_Clbr_Active, 0);
  EXPECT_FALSE(d().Timer_Sys_Clbr.Timer_Enabled());
}

TEST_F(Sys_Clbr_Dialog, WhatEachModelShows) {
  struct Case {
    int32_t model;
    bool gen, a2, full;
  };
  for (const Case c : {Case{35, true, true, true}, Case{32, false, false, true}, Case{53, true, false, false}}) {
    Use_Model(c.model);
    Show();
    EXPECT_EQ(d().GroupBox_Gen_Clbr.Visible(), c.gen) << c.model;
    EXPECT_EQ(d().GroupBox_ADC_A2_Clbr.Visible(), c.a2) << c.model;
    EXPECT_EQ(d().Edit_V1.Visible(), c.full) << c.model;
    EXPECT_EQ(d().SpeedButton_TST_3V.Visible(), c.full) << c.model;
    EXPECT_TRUE(d().SpeedButton_TST_0V.Visible()) << c.model;
  }
}

TEST_F(Sys_Clbr_Dialog, TestSetUpsWriteTheirRegisters) {
  Show();
  struct Case {
    int button;
    uint64_t timebase, dds;
    uint64_t gen_level, gen_wave, ampl_mv, capture;
    int32_t bin;
    int64_t time_per_div;
    bool fft_a1, fft_a2;
  };
  constexpr uint64_t Adc_Dds = 702282876;  // 25 periods in 5000 pairs at 2.505 us: 998 Hz
  const Case cases[] = {
      {1, 501, 0, 32768, 5, 3000, 15, 25, 5000000, false, false},
      {2, 501, 0, 32768, 0, 0, 15, 25, 5000000, false, false},
      {3, 501, 0, 32768, 5, 3000, 15, 25, 5000000, false, false},
      {4, 501, 0, 5461, 0, 0, 15, 25, 5000000, false, false},   // -3 V on the default line
      {5, 501, 0, 60075, 0, 0, 15, 25, 5000000, false, false},  // +3 V
      {6, 501, Adc_Dds, 32768, 0, 3000, 15, 25, 5000000, false, false},
      {7, 1, 28147497671066, 32768, 0, 3000, 15, 2000, 10000, true, false},  // 40 MHz
      {9, 1, 28147497671066, 32768, 0, 3000, 15, 2000, 10000, false, true},
      {10, 1, 0, 32768, 0, 0, 15, 25, 10000, true, false},
      {11, 1, 0, 32768, 0, 0, 15, 25, 10000, false, true},
      {13, 21, 6701785160, 32768, 0, 3000, 15, 10, 200000, false, false},  // 9.52 kHz
      {14, 1, 70368744178, 32768, 0, 3000, 15, 5, 10000, false, false},    // 100 kHz
      {15, 1, 717761190612, 32768, 0, 3000, 15, 51, 10000, false, false},
      {16, 1, 7050948166602, 32768, 0, 3000, 15, 501, 10000, false, false},
      {17, 1, 35198445837668, 32768, 0, 3000, 15, 2501, 10000, false, false},  // 50.02 MHz
      {18, 1, 2501999753890, 32768, 0, 2200, 0x21, 25, 50, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Device_Register_Image.Clear();
    Settings_Changed = 0;
    f->Menu_FFT_A1.Set_Checked(false);
    f->Menu_FFT_A2.Set_Checked(false);
    d().Test_Buttons()[static_cast<size_t>(c.button - 1)]->User_Click();
    for (int n = 1; n <= 18; ++n)
      EXPECT_EQ(d().Test_Buttons()[static_cast<size_t>(n - 1)]->Down(), n == c.button) << n;
    EXPECT_EQ(Settings_Changed, 1);
    EXPECT_EQ(regs.Get(Reg_Timebase), c.timebase);
    EXPECT_EQ(regs.Get(Reg_DDS_Start), c.dds);
    EXPECT_EQ(regs.Get(Reg_Gen_Level_Code), c.gen_level);
    EXPECT_EQ(regs.Get(Reg_Gen_Wave), c.gen_wave);
    EXPECT_EQ(regs.Get(Reg_Gen_Ampl_mV), c.ampl_mv);
    EXPECT_EQ(regs.Get(Reg_Capture_En), c.capture);
    EXPECT_EQ(Sys_Clbr_DFT_Bin, c.bin);
    EXPECT_EQ(Time_Per_Div, c.time_per_div);
    EXPECT_EQ(f->Menu_FFT_A1.Checked(), c.fft_a1);
    EXPECT_EQ(f->Menu_FFT_A2.Checked(), c.fft_a2);
    // The common set-up under every test: 10000 samples from 0, both inputs at 0.5 V/div with
    // their zero in the middle, the logic thresholds at 2.5 V, the meter on A1.
    EXPECT_EQ(regs.Get(Reg_Pretrig_Count), 0u);
    EXPECT_EQ(regs.Get(Reg_Post_Trig_Count), 10000u);
    EXPECT_EQ(regs.Get(Reg_Run_Control), 1u);
    EXPECT_EQ(regs.Get(Reg_A1_Range), 9u);
    EXPECT_EQ(regs.Get(Reg_A2_Atten), 0u);
    EXPECT_EQ(regs.Get(Reg_A1_Trig_Low), 120u);
    EXPECT_EQ(regs.Get(Reg_A2_Trig_High), 136u);
    EXPECT_EQ(regs.Get(Reg_A1_Zero_Pos), 2048u);
    EXPECT_EQ(regs.Get(Reg_A1_Offset_DAC), 33884u);
    EXPECT_EQ(regs.Get(Reg_Options), 0x47u);
    EXPECT_EQ(regs.Get(Reg_A2_Gen_Comp), 4194u);
    EXPECT_EQ(regs.Get(Reg_D_Thresh_1), 12412u);
    EXPECT_EQ(regs.Get(Reg_D_Thresh_2), 12412u);
    EXPECT_EQ(regs.Get(Reg_Freq_Meter_Src), 1u);
    EXPECT_EQ(regs.Get(Reg_Freq_Adj_Code), 32768u);
    EXPECT_EQ(regs.Get(Reg_AWG_Step), 0x0FFFFFFFu);
    EXPECT_EQ(regs.Get(Reg_AWG_Select), 2048u);
    EXPECT_EQ(Record_Length, 10000);
    EXPECT_EQ(A1_Zero, 32768);
    EXPECT_EQ(Acq_Run, 1);
  }
  // The DAC-correction test adds its bits to what the set-up cleared.
  EXPECT_EQ(regs.Get(Reg_Acq_Mode), 0x20u);
  EXPECT_EQ(regs.Get(Reg_Sampling), 0x02u);
  EXPECT_EQ(FFT_Zoom, 2);
}

TEST_F(Sys_Clbr_Dialog, TheMiniTestsAtItsOwnLevels) {
  Use_Model(53);
  Show();
  d().SpeedButton_ADC_Test1.User_Click();
  EXPECT_EQ(regs.Get(Reg_A1_Range), 7u);
  EXPECT_EQ(regs.Get(Reg_A1_Atten), 8u);
  EXPECT_EQ(regs.Get(Reg_Gen_Ampl_mV), 1300u);
  EXPECT_EQ(regs.Get(Reg_A2_Gen_Comp), 20972u);
  EXPECT_EQ(Sys_Clbr_Test_Ampl_uV, 650000);
  EXPECT_EQ(Sys_Clbr_Test_Range_uV, 100000);
}

TEST_F(Sys_Clbr_Dialog, EditsAndTrimsGoLiveIntoTheRecord) {
  Show();
  // Entering a voltage edit drives the generator to its raw code; the typed value is kept.
  d().SpeedButton_ADC_Test1.User_Click();
  d().Edit_V3.Set_Focus();
  EXPECT_EQ(regs.Get(Reg_Gen_Level_Code), 57344u);
  EXPECT_EQ(regs.Get(Reg_Gen_Ampl_mV), 0u);
  EXPECT_FALSE(d().SpeedButton_ADC_Test1.Down());
  d().Edit_V3.User_Type("2.6543");
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(Gen_Clbr_V3), 26543);
  EXPECT_EQ(d().Edit_V3.Color(), 0x00FFFF) << "the edit being typed in is yellow";
  // Entering point k moves the oscillator to its code.
  d().Edit_FPnt_4.Set_Focus();
  EXPECT_EQ(regs.Get(Reg_Freq_Adj_Code), 40960u);
  d().Edit_FPnt_3.Set_Focus();
  EXPECT_EQ(regs.Get(Reg_Freq_Adj_Code), 32768u);
  // A text that is no number turns the edit magenta and keeps the stored value.
  d().Edit_FPnt_3.User_Type("abc");
  EXPECT_EQ(d().Edit_FPnt_3.Color(), 0xFF00FF);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(Freq_Adj_Point(3)), 0);
  d().Edit_FPnt_3.User_Type("1.234");
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(Freq_Adj_Point(3)), 123);
  // A value its 16-bit field cannot hold is refused like a text that is no number (it would
  // wrap round to a value of the other sign).
  const int16_t point5 = LAST_VALID_SYS_CLBR.Get(Freq_Adj_Point(5));
  d().Edit_FPnt_5.Set_Focus();
  d().Edit_FPnt_5.User_Type("400");
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(Freq_Adj_Point(5)), point5);
  EXPECT_EQ(d().Edit_FPnt_5.Color(), 0xFF00FF);
  const int16_t v2 = LAST_VALID_SYS_CLBR.Get(Gen_Clbr_V2);
  d().Edit_V2.Set_Focus();
  d().Edit_V2.User_Type("3.5");
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(Gen_Clbr_V2), v2);
  EXPECT_EQ(d().Edit_V2.Color(), 0xFF00FF);
  d().Edit_FPnt_5.User_Type("-327.68");
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(Freq_Adj_Point(5)), -32768);

  // Trims reach the record and the instrument at once.
  Settings_Changed = 0;
  d().ScrollBar_ADC1_OFFSET.User_Scroll(ctl::Scroll_Code::Track, -7);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC1_OFFSET), -7);
  EXPECT_EQ(Settings_Changed, 1);
  d().ScrollBar_Dith_RC_A2.User_Scroll(ctl::Scroll_Code::Track, 3);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(Dith_RC_A2), 3);
  EXPECT_EQ(d().Label_Dith_RC_A2.Caption(), "RC = 3");
  Send_Dac_Corr_Table_Req = 0;
  d().ScrollBar_DAC_CORR.User_Scroll(ctl::Scroll_Code::Track, 0);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(DAC_CORR), 0);
  EXPECT_EQ(Send_Dac_Corr_Table_Req, 1);
  EXPECT_EQ(Dac_Corr_Table[1], 2) << "0 stands for 64";
  EXPECT_EQ(d().Label_DAC_CORR.Caption(), "K = 64 (default)");
  d().ScrollBar_DAC_CORR.User_Scroll(ctl::Scroll_Code::Track, 64);
  EXPECT_EQ(d().Label_DAC_CORR.Caption(), "K = 64");
  // Dragging the oscillator's bar takes the focus from a point edit.
  d().Edit_FPnt_2.Set_Focus();
  d().ScrollBar_FREQ_ADJ.User_Scroll(ctl::Scroll_Code::Track, 30000);
  EXPECT_EQ(d().Active_Control, &d().Button_Cancel);
  EXPECT_EQ(regs.Get(Reg_Freq_Adj_Code), 30000u);
  EXPECT_EQ(d().Label_F_Adj.Caption(), "1.511 V (30000)");
}

TEST_F(Sys_Clbr_Dialog, ResultTextsAndVerdicts) {
  Show();
  EXPECT_EQ(d().SpeedButton_Set_x.Caption(), "3.0000");
  EXPECT_EQ(d().Label_GEN_STAT.Caption(), "OK");
  EXPECT_NE(d().GroupBox_Gen_Clbr.Caption().find("Vmin = -3.600 V"), std::string::npos)
      << d().GroupBox_Gen_Clbr.Caption();

  // The ADC verdicts appear with the 1 kHz test: within 0.2 % and 0.1 % of 3 Vpp.
  constexpr double T = 3000000;
  Block({T * 1.001, T * 0.999, 2000, T * 1.003, T, 0, 0.5, 0.5, 0.5, 0.5});
  d().Timer_Sys_Clbr.Fire();
  EXPECT_EQ(d().Label_ADC_A1_STAT.Caption(), "-");
  d().SpeedButton_ADC_Test1.User_Click();
  EXPECT_EQ(d().Label_ADC_A1_STAT.Caption(), "OK");
  EXPECT_EQ(d().Label_ADC_A2_STAT.Caption(), "FAILED");
  EXPECT_EQ(d().Label_ADC0_GAIN.Caption(), "GAIN0 = 3.003 V (128)");
  EXPECT_EQ(d().Label_ADC0_OFFSET.Caption(), "SHFT0 = 2.00 mV (0)");
  EXPECT_EQ(d().Label_ADC1_OFFSET.Caption(), "SHFT1 = (0)");
  Block({T, T, 3100, T, T, 0, 0.5, 0.5, 0.5, 0.5});
  d().Timer_Sys_Clbr.Fire();
  EXPECT_EQ(d().Label_ADC_A1_STAT.Caption(), "FAILED") << "offset difference 3.1 mV";

  // Logic inputs low half the time cross at 1.5 V: right for the 1.5 V threshold only.
  EXPECT_EQ(d().Label_D1.Caption(), "D1 Tresh. = 1.500 V - FAILED");
  d().SpeedButton_Thresh_2.User_Click();
  EXPECT_EQ(regs.Get(Reg_D_Thresh_1), 7447u);
  EXPECT_EQ(d().Label_D1.Caption(), "D1 Tresh. = 1.500 V - OK");
  EXPECT_EQ(d().GroupBox_D_Ch_Test.Caption(), "Digital Chanels Test (Thresh. = 1.5 V)");

  Lang_Russian = 1;
  Show();
  EXPECT_EQ(d().Caption(), "Системная калибровка");
  EXPECT_EQ(d().Button_Cancel.Caption(), "Отмена");
  EXPECT_EQ(d().Label_F_dF.Caption(), "Частотомер = ... / ...");
  EXPECT_EQ(d().Label_D1.Caption().rfind("D1 Порог = ", 0), 0u);
}

// The automatic ADC calibration fed with blocks by hand (the simulated instrument runs it end to
// end elsewhere): what each step sets and how a run that cannot complete ends.
TEST_F(Sys_Clbr_Dialog, AdcAutoCalibrationStepsAndItsStops) {
  constexpr double T = 3000000;
  Show();
  LAST_VALID_SYS_CLBR.Set(ADC0_OFFSET, int8_t{3});
  d().ScrollBar_ADC0_OFFSET.Set_Position(3);
  const Clbr_Block before = LAST_VALID_SYS_CLBR;
  d().SpeedButton_ADC_Clbr_Auto.User_Click();
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC0_GAIN), 0);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC3_GAIN), 0);
  EXPECT_FALSE(d().Button_OK.Enabled());
  EXPECT_EQ(Sys_Clbr_ADC_Step, 10);

  const Sys_Clbr_Result_Array at_trim_0{T * 0.78, T * 0.8, 0, T * 0.81, T * 0.79, 0, 1, 1, 1, 1};
  for (int i = 0; i < 3; ++i) {
    Block(at_trim_0);
    d().Timer_Sys_Clbr.Fire();
  }
  EXPECT_EQ(d().ProgressBar_ADC_Clbr.Position(), 30);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC0_GAIN), 144);  // 512 / 0.78 - 512
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC1_GAIN), 128);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC2_GAIN), 120);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC0_OFFSET), -50);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC1_OFFSET), 50);
  d().Timer_Sys_Clbr.Fire();  // no block, no step
  EXPECT_EQ(Sys_Clbr_ADC_Step, 7);
  for (int i = 0; i < 3; ++i) {
    Block({T, T, -4000, T, T, 0, 1, 1, 1, 1});
    d().Timer_Sys_Clbr.Fire();
  }
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC0_OFFSET), 50);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC1_OFFSET), -50);
  for (int i = 0; i < 3; ++i) {
    Block({T, T, 6000, T, T, 6000, 1, 1, 1, 1});
    d().Timer_Sys_Clbr.Fire();
  }
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC0_OFFSET), -10);  // n = -20
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC1_OFFSET), 10);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC2_OFFSET), -50);  // n = -100
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC3_OFFSET), 50);
  EXPECT_EQ(Sys_Clbr_ADC_Step, 0);
  EXPECT_EQ(d().ProgressBar_ADC_Clbr.Position(), 100);
  EXPECT_TRUE(d().SpeedButton_ADC_Test1.Down()) << "the verdicts judge the result";
  EXPECT_TRUE(d().Button_OK.Enabled());

  // No test signal: the run stops with a message and the trims are as they were, also when
  // Auto was clicked again while the run went (the gains were 0 by then).
  LAST_VALID_SYS_CLBR = before;
  Show();
  d().SpeedButton_ADC_Clbr_Auto.User_Click();
  d().SpeedButton_ADC_Clbr_Auto.User_Click();
  EXPECT_TRUE(d().SpeedButton_ADC_Clbr_Auto.Down());
  EXPECT_EQ(Sys_Clbr_ADC_Step, Sys_Clbr_ADC_Steps);
  ui.Expect_Box("ADC Calibration", "the test signal is missing");
  for (int i = 0; i < 3; ++i) {
    Block({T * 0.1, T * 0.1, 0, T, T, 0, 1, 1, 1, 1});
    d().Timer_Sys_Clbr.Fire();
  }
  EXPECT_EQ(LAST_VALID_SYS_CLBR.bytes, before.bytes);
  EXPECT_EQ(d().ScrollBar_ADC0_GAIN.Position(), 128);
  EXPECT_EQ(d().ProgressBar_ADC_Clbr.Position(), 0);
  EXPECT_EQ(Sys_Clbr_ADC_Step, 0);
  EXPECT_FALSE(d().SpeedButton_ADC_Clbr_Auto.Down());
  EXPECT_TRUE(d().Button_OK.Enabled());

  // Offset trims that do not move the cores: a message, and the trims as they were.
  d().SpeedButton_ADC_Clbr_Auto.User_Click();
  ui.Expect_Box("ADC Calibration", "offset trims do not move");
  for (int i = 0; i < 9; ++i) {
    Block({T * 0.8, T * 0.8, 100, T * 0.8, T * 0.8, 100, 1, 1, 1, 1});
    d().Timer_Sys_Clbr.Fire();
  }
  EXPECT_EQ(LAST_VALID_SYS_CLBR.bytes, before.bytes);

  // Another test taking over half-way puts the trims back without a word and keeps its button.
  d().SpeedButton_ADC_Clbr_Auto.User_Click();
  for (int i = 0; i < 4; ++i) {
    Block(at_trim_0);
    d().Timer_Sys_Clbr.Fire();
  }
  ASSERT_EQ(LAST_VALID_SYS_CLBR.Get(ADC0_OFFSET), -50);
  d().SpeedButton_ADC_Test2.User_Click();
  d().Timer_Sys_Clbr.Fire();
  EXPECT_EQ(LAST_VALID_SYS_CLBR.bytes, before.bytes);
  EXPECT_TRUE(d().SpeedButton_ADC_Test2.Down());
  EXPECT_EQ(Sys_Clbr_ADC_Step, 0);
}

TEST_F(Sys_Clbr_Dialog, FrequencyRunWithoutAReadingStopsAndKeepsThePoints) {
  Show();
  const Clbr_Block before = LAST_VALID_SYS_CLBR;
  d().SpeedButton_Freq_Clbr_Auto.User_Click();
  EXPECT_EQ(d().Active_Control, &d().Edit_FPnt_1);
  EXPECT_EQ(regs.Get(Reg_Freq_Adj_Code), 16384u);
  EXPECT_FALSE(d().Button_OK.Enabled());
  ui.Expect_Box("Frequency Calibration", "No valid reading");
  for (int i = 0; i < 29; ++i) d().Timer_Sys_Clbr.Fire();
  EXPECT_EQ(Sys_Clbr_Freq_Tick, 121);
  d().Timer_Sys_Clbr.Fire();
  EXPECT_EQ(Sys_Clbr_Freq_Tick, 0);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.bytes, before.bytes);
  EXPECT_EQ(d().ProgressBar_Freq_Clbr.Position(), 0);
  EXPECT_EQ(regs.Get(Reg_Freq_Adj_Code), 32768u);
  EXPECT_EQ(d().Active_Control, &d().Button_Cancel);
  EXPECT_TRUE(d().Button_OK.Enabled());
}

}  // namespace
