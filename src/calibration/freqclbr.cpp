/*
 * Lets the user trim the reference oscillator with a scroll bar whose position, Freq_Clbr, counts
 * hundredths of a ppm. Each change stores the value, rewrites the label and applies the settings
 * at once, without waiting for OK.
 */
#include "calibration/freqclbr.h"

#include "acquisition/clbr.h"
#include "acquisition/sc_thread.h"
#include "calibration/scroll_dialog.h"
#include "platform/numbers.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_FreqCalibration* Form_FreqCalibration = nullptr;

std::string Freq_Clbr_Caption(int32_t freq_clbr, bool debug) {
  const double ppm = freq_clbr * 0.01;
  std::string s = "PPM = " + Format_Fixed(ppm, 2);
  const int32_t code = Ppm_To_Freq_Adj_Code(ppm);
  // A code at either end of the DAC counts as out of range, even when the value lands there
  // exactly. A setting of 250 reads "PPM = 2.50".
  if (code == 0 || code == 65535)
    s += " - out of range";
  else if (debug)
    s += " (" + std::to_string(code) + ")";
  return s;
}

TForm_FreqCalibration::TForm_FreqCalibration() : ctl::Form("Form_FreqCalibration") {
  Set_Caption("System Freq. Calibration");
  Lay_Out_Scroll_Dialog(*this, Label_PPM, ScrollBar_PPM, Freq_Clbr_Min, Freq_Clbr_Max, Button_OK,
                        Button_Cancel);
  Label_PPM.Set_Caption("PPM =");
  ScrollBar_PPM.On_Change = [this] { ScrollBar_PPMChange(); };
  On_Show = [this] { FormShow(); };
}

void TForm_FreqCalibration::FormShow() {
  Button_OK.Set_Focus();
  const bool ru = Lang_Russian != 0;
  Set_Caption(ru ? "Калибровка опорной частоты" : "System Freq. Calibration");
  Button_Cancel.Set_Caption(ru ? "Отмена" : "Cancel");
  // Showing changes nothing: the position is taken without its change handler.
  const auto on_change = std::move(ScrollBar_PPM.On_Change);
  // With the handler in place a position change here could store the value and apply the settings,
  // so the label is refreshed separately below.
  ScrollBar_PPM.Set_Position(Freq_Clbr);
  ScrollBar_PPM.On_Change = on_change;
  Label_PPM.Set_Caption(Freq_Clbr_Caption(Freq_Clbr, Debug_Mode != 0));
}

void TForm_FreqCalibration::ScrollBar_PPMChange() {
  Freq_Clbr = ScrollBar_PPM.Position();
  Label_PPM.Set_Caption(Freq_Clbr_Caption(Freq_Clbr, Debug_Mode != 0));
  if (MFrm) Apply_Settings(*MFrm);
}
