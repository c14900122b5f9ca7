// The FFT settings dialog: points, window, vertical scale, 15 dB/div, power, averaging and its
// depth, zoom, the signal under the spectrum and the spectra of both channels. Every change is
// live; a change of size, window or averaging restarts the averaged spectra. The opener
// restores the settings on Cancel.
#pragma once

#include "platform/ctl/controls.h"

class TForm_FFTSet : public ctl::Form {
 public:
  TForm_FFTSet();

  ctl::Radio_Group RadioGroup_FFT_Size{"RadioGroup_FFT_Size"}, RadioGroup_FFT_Win{"RadioGroup_FFT_Win"},
      RadioGroup_FFT_VScale{"RadioGroup_FFT_VScale"}, RadioGroup_FFT_Ave{"RadioGroup_FFT_Ave"},
      RadioGroup_FFT_Zoom{"RadioGroup_FFT_Zoom"};
  ctl::Check_Box CheckBox_FFT_15dB_div{"CheckBox_FFT_15dB_div"}, CheckBox_FFT_Power{"CheckBox_FFT_Power"},
      CheckBox_FFT_Ave_On{"CheckBox_FFT_Ave_On"}, CheckBox_FFT_View_Sig{"CheckBox_FFT_View_Sig"},
      CheckBox_FFT_Calc_Both{"CheckBox_FFT_Calc_Both"};
  ctl::Button Button_OK{"Button_OK"}, Button_Cancel{"Button_Cancel"};

  void FormShow();

  // Set while the dialog loads its own controls: every handler does nothing then.
  bool Loading = false;
};

extern TForm_FFTSet* Form_FFTSet;

// The averaged spectra of both channels start again and are computed anew.
void Restart_Spectra();
