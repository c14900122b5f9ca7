// The System Calibration dialog (debug mode only): puts the instrument into fixed test set-ups,
// trims the converter cores, the dither, the DAC correction and the reference oscillator with
// scroll bars, takes typed-in generator and frequency measurements, runs the automatic ADC and
// frequency calibrations and shows the results with pass/fail verdicts. Every edit goes live
// into LAST_VALID_SYS_CLBR and, for trims and test set-ups, to the instrument; the main
// window's opener keeps the old record and writes the new one only on OK.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "acquisition/frame_wait.h"
#include "platform/ctl/controls.h"

class TForm_CLBR : public ctl::Form {
 public:
  TForm_CLBR();

  ctl::Button Button_OK{"Button_OK"}, Button_Cancel{"Button_Cancel"};
  ctl::Timer Timer_Sys_Clbr{"Timer_Sys_Clbr"};

  ctl::Group_Box GroupBox_Gen_Clbr{"GroupBox_Gen_Clbr"};
  ctl::Label Label_V1{"Label_V1"}, Label_V2{"Label_V2"}, Label_V3{"Label_V3"};
  ctl::Edit Edit_V1{"Edit_V1"}, Edit_V2{"Edit_V2"}, Edit_V3{"Edit_V3"};
  ctl::Speed_Button SpeedButton_Set_x{"SpeedButton_Set_x"}, SpeedButton_TST_0V{"SpeedButton_TST_0V"},
      SpeedButton_TST_M3V{"SpeedButton_TST_M3V"}, SpeedButton_TST_3V{"SpeedButton_TST_3V"},
      SpeedButton_TST_3VG{"SpeedButton_TST_3VG"}, SpeedButton_DAC_CORR{"SpeedButton_DAC_CORR"};
  ctl::Label Label_GEN_STAT{"Label_GEN_STAT"}, Label_DAC_CORR{"Label_DAC_CORR"};
  ctl::Scroll_Bar ScrollBar_DAC_CORR{"ScrollBar_DAC_CORR"};

  ctl::Group_Box GroupBox_ADC_A1_Clbr{"GroupBox_ADC_A1_Clbr"};
  ctl::Speed_Button SpeedButton_ADC_Test1{"SpeedButton_ADC_Test1"},
      SpeedButton_ADC_Test2{"SpeedButton_ADC_Test2"},
      SpeedButton_ADC_Clbr_Auto{"SpeedButton_ADC_Clbr_Auto"},
      SpeedButton_Dither_FFT_A1{"SpeedButton_Dither_FFT_A1"};
  ctl::Progress_Bar ProgressBar_ADC_Clbr{"ProgressBar_ADC_Clbr"};
  ctl::Label Label_ADC_A1_STAT{"Label_ADC_A1_STAT"}, Label_ADC_A1_Match{"Label_ADC_A1_Match"},
      Label_ADC0_GAIN{"Label_ADC0_GAIN"}, Label_ADC1_GAIN{"Label_ADC1_GAIN"},
      Label_ADC0_OFFSET{"Label_ADC0_OFFSET"}, Label_ADC1_OFFSET{"Label_ADC1_OFFSET"},
      Label_Dither_A1_Comp{"Label_Dither_A1_Comp"}, Label_Dith_AMP_A1{"Label_Dith_AMP_A1"},
      Label_Dith_RC_A1{"Label_Dith_RC_A1"}, Label_Dith_PH_A1{"Label_Dith_PH_A1"};
  ctl::Scroll_Bar ScrollBar_ADC0_GAIN{"ScrollBar_ADC0_GAIN"}, ScrollBar_ADC1_GAIN{"ScrollBar_ADC1_GAIN"},
      ScrollBar_ADC0_OFFSET{"ScrollBar_ADC0_OFFSET"}, ScrollBar_ADC1_OFFSET{"ScrollBar_ADC1_OFFSET"},
      ScrollBar_Dith_AMP_A1{"ScrollBar_Dith_AMP_A1"}, ScrollBar_Dith_RC_A1{"ScrollBar_Dith_RC_A1"},
      ScrollBar_Dith_PH_A1{"ScrollBar_Dith_PH_A1"};

  ctl::Group_Box GroupBox_ADC_A2_Clbr{"GroupBox_ADC_A2_Clbr"};
  ctl::Speed_Button SpeedButton_ADC_Test3{"SpeedButton_ADC_Test3"},
      SpeedButton_Dither_FFT_A2{"SpeedButton_Dither_FFT_A2"};
  ctl::Label Label_ADC_A2_STAT{"Label_ADC_A2_STAT"}, Label_ADC_A2_Match{"Label_ADC_A2_Match"},
      Label_ADC2_GAIN{"Label_ADC2_GAIN"}, Label_ADC3_GAIN{"Label_ADC3_GAIN"},
      Label_ADC2_OFFSET{"Label_ADC2_OFFSET"}, Label_ADC3_OFFSET{"Label_ADC3_OFFSET"},
      Label_Dither_A2_Comp{"Label_Dither_A2_Comp"}, Label_Dith_AMP_A2{"Label_Dith_AMP_A2"},
      Label_Dith_RC_A2{"Label_Dith_RC_A2"};
  ctl::Scroll_Bar ScrollBar_ADC2_GAIN{"ScrollBar_ADC2_GAIN"}, ScrollBar_ADC3_GAIN{"ScrollBar_ADC3_GAIN"},
      ScrollBar_ADC2_OFFSET{"ScrollBar_ADC2_OFFSET"}, ScrollBar_ADC3_OFFSET{"ScrollBar_ADC3_OFFSET"},
      ScrollBar_Dith_AMP_A2{"ScrollBar_Dith_AMP_A2"}, ScrollBar_Dith_RC_A2{"ScrollBar_Dith_RC_A2"};

  ctl::Group_Box GroupBox_Freq_Clbr{"GroupBox_Freq_Clbr"};
  ctl::Speed_Button SpeedButton_Freq_Clbr_Auto{"SpeedButton_Freq_Clbr_Auto"},
      SpeedButton_Freq_Tst_0PPM{"SpeedButton_Freq_Tst_0PPM"};
  ctl::Progress_Bar ProgressBar_Freq_Clbr{"ProgressBar_Freq_Clbr"};
  ctl::Scroll_Bar ScrollBar_FREQ_ADJ{"ScrollBar_FREQ_ADJ"};
  ctl::Label Label_F_Adj{"Label_F_Adj"}, Label_Freq_Ref{"Label_Freq_Ref"}, Label_F_dF{"Label_F_dF"},
      Label_Freq_Ref_Pnt{"Label_Freq_Ref_Pnt"};
  ctl::Edit Edit_Ref_Freq{"Edit_Ref_Freq"};
  ctl::Edit Edit_FPnt_1{"Edit_FPnt_1"}, Edit_FPnt_2{"Edit_FPnt_2"}, Edit_FPnt_3{"Edit_FPnt_3"},
      Edit_FPnt_4{"Edit_FPnt_4"}, Edit_FPnt_5{"Edit_FPnt_5"};

  ctl::Group_Box GroupBox_D_Ch_Test{"GroupBox_D_Ch_Test"};
  ctl::Speed_Button SpeedButton_D_Ch_Test1{"SpeedButton_D_Ch_Test1"},
      SpeedButton_D_Ch_Test2{"SpeedButton_D_Ch_Test2"}, SpeedButton_D_Ch_Test3{"SpeedButton_D_Ch_Test3"},
      SpeedButton_D_Ch_Test4{"SpeedButton_D_Ch_Test4"}, SpeedButton_D_Ch_Test5{"SpeedButton_D_Ch_Test5"},
      SpeedButton_Thresh_1{"SpeedButton_Thresh_1"}, SpeedButton_Thresh_2{"SpeedButton_Thresh_2"},
      SpeedButton_Thresh_3{"SpeedButton_Thresh_3"};
  ctl::Label Label_D1{"Label_D1"}, Label_D2{"Label_D2"}, Label_D3{"Label_D3"}, Label_D4{"Label_D4"};

  ctl::Label Label_No_Data{"Label_No_Data"};  // says so while the ADC calibration gets no frames

  // The eighteen test buttons in their numbering (index 0 is button 1).
  std::array<ctl::Speed_Button*, 18> Test_Buttons();
  // The thirteen trim scroll bars in the order of the record's bytes 8..20.
  std::array<ctl::Scroll_Bar*, 13> Trim_Bars();
  std::array<ctl::Edit*, 5> Point_Edits();

  // Handlers.
  void FormShow();
  void Edit_V1Change();
  void Edit_FPnt_1Change();
  void Edit_V_Enter(int k);      // k = 1..3
  void Edit_FPnt_Enter(int k);   // k = 1..5
  void Test_Button_Click(int n);  // n = 1..18
  void Thresh_Click(int k);      // k = 1..3
  void SpeedButton_Freq_Tst_0PPMClick();
  void Trim_Change(int index);   // index into Trim_Bars()
  void ScrollBar_FREQ_ADJChange();
  void ScrollBar_DAC_CORRChange();
  void Timer_Sys_ClbrTimer();
  // OK, Cancel and any other way the dialog closes: nothing is analysed any more.
  void Stop();

  // Button n (1..18) down and the rest up (0: all up), without their handlers.
  void Sys_Clbr_Set_Test_Button(int n);
  // Refreshes every result text, verdict and edit colour.
  void Sys_Clbr_Show_Results();
  // The captions in the current language.
  void Apply_Captions();

  // The show handler fills the controls: the edit and scroll-bar handlers do nothing.
  bool Show_Busy = false;
  // OK was enabled when the dialog was shown (the instrument was connected).
  bool OK_Enabled_At_Show = false;

 private:
  void Build();
  void Adc_Auto_Start();
  void Freq_Auto_Start();
  void Adc_Auto_Tick();
  void Freq_Auto_Tick();
  void Adc_Auto_Stop(const std::string& english, const std::string& russian);
  void Freq_Auto_Stop(const std::string& english, const std::string& russian);
  void Update_OK_Enabled();
  void Send();

  // What a run of the automatic calibrations found before it changed anything, for the way
  // back when it cannot complete.
  std::array<uint8_t, 13> adc_trims_before_{};
  std::array<int16_t, 5> freq_points_before_{};
  bool in_message_ = false;  // a stop message is on the screen: the timer waits
  Frame_Wait no_data_wait_;
};

extern TForm_CLBR* Form_CLBR;
