// The frequency calibration: a scroll bar sets Freq_Clbr, the correction of the instrument's
// reference oscillator in 0.01 ppm (-15.00 .. +15.00 ppm), which reaches the instrument at once
// through the adjust DAC (Ppm_To_Freq_Adj_Code). The main window's opener restores the old value
// on Cancel and saves the program INI otherwise. Created once at start-up, shown modally.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ctl/controls.h"

class TForm_FreqCalibration : public ctl::Form {
 public:
  TForm_FreqCalibration();

  ctl::Label Label_PPM{"Label_PPM"};              // the correction and the range warning
  ctl::Scroll_Bar ScrollBar_PPM{"ScrollBar_PPM"};  // Freq_Clbr, -1500..1500
  ctl::Button Button_OK{"Button_OK"};
  ctl::Button Button_Cancel{"Button_Cancel"};

  void FormShow();
  void ScrollBar_PPMChange();
};

extern TForm_FreqCalibration* Form_FreqCalibration;

constexpr int32_t Freq_Clbr_Min = -1500, Freq_Clbr_Max = 1500;

// "PPM = " and the correction with two decimals; " - out of range" when the adjust code is at
// an end of the DAC's range, else in debug mode the code in brackets.
std::string Freq_Clbr_Caption(int32_t freq_clbr, bool debug);
