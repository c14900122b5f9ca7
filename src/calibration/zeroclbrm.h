// The manual zero adjustment of the mini analyser: a scroll bar moves the live A1 trace by whole
// converter offset-trim steps (Zero_Shift of the zero calibration record, added to both A1
// trims of the system record when the settings go out). Each change reaches the instrument at
// once; the main window's zero-calibration opener keeps the record's copy and writes the record
// on OK or puts the copy back otherwise. Created once at start-up, shown modally by that opener.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ctl/controls.h"

class TForm_ZeroCalibrateM : public ctl::Form {
 public:
  TForm_ZeroCalibrateM();

  ctl::Label Label_ZShift{"Label_ZShift"};              // "Zero Level = " and the shift
  ctl::Scroll_Bar ScrollBar_ZShift{"ScrollBar_ZShift"};  // -128..127
  ctl::Button Button_OK{"Button_OK"};
  ctl::Button Button_Cancel{"Button_Cancel"};

  void FormShow();
  void ScrollBar_ZShiftChange();
};

extern TForm_ZeroCalibrateM* Form_ZeroCalibrateM;

// The shift a scroll-bar position gives with the A1 trims a and b (ADC0_OFFSET, ADC1_OFFSET):
// limited so that neither trim plus the shift passes 127 or -128, reaching either end counting
// as limited, with the side or sides at which it was limited.
struct Zero_Shift_Limit {
  int32_t shift = 0;
  bool min = false, max = false;
};
Zero_Shift_Limit Limit_Zero_Shift(int32_t position, int8_t a, int8_t b);
// "Zero Level = " and the shift, then " (min)" and/or " (max)".
std::string Zero_Shift_Caption(const Zero_Shift_Limit& limit);
