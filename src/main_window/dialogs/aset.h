// The advanced settings dialog: the time matching of the digital and analog channels, the
// reflectometer's velocity factor and cursors, two user probe attenuations, the antenna
// analyser's user reference impedance, CSV and generator-level options, the bandwidth filters,
// dither, ADC use, the external frequency multiplier and the network analyser's receiver
// options. Every change is live; the opener restores the section on Cancel.
#pragma once

#include <string>

#include "platform/ctl/controls.h"

class TForm_ASet : public ctl::Form {
 public:
  TForm_ASet();

  ctl::Label Label_AD_Match_{"Label_AD_Match_"}, Label_AD_Match{"Label_AD_Match"};
  ctl::Scroll_Bar ScrollBar_AD_Match{"ScrollBar_AD_Match"};
  ctl::Label Label_Probe_Att{"Label_Probe_Att"}, Label_Probe_1_Att{"Label_Probe_1_Att"},
      Label_Probe_2_Att{"Label_Probe_2_Att"};
  ctl::Scroll_Bar ScrollBar_Probe_1_Att{"ScrollBar_Probe_1_Att"}, ScrollBar_Probe_2_Att{"ScrollBar_Probe_2_Att"};
  ctl::Label Label_Reflectometer{"Label_Reflectometer"};
  ctl::Edit Edit_Vel_Factor{"Edit_Vel_Factor"};
  ctl::Check_Box CheckBox_Refl_Cursors{"CheckBox_Refl_Cursors"};
  ctl::Label Label_AA_R0_Var{"Label_AA_R0_Var"}, Label_R0_Var{"Label_R0_Var"};
  ctl::Scroll_Bar ScrollBar_AA_R0_Var{"ScrollBar_AA_R0_Var"};
  ctl::Check_Box CheckBox_Comma_CSV{"CheckBox_Comma_CSV"}, CheckBox_IQ_Markers{"CheckBox_IQ_Markers"},
      CheckBox_IQ_Win_En{"CheckBox_IQ_Win_En"}, CheckBox_Gen_Lev_dBm{"CheckBox_Gen_Lev_dBm"},
      CheckBox_Gen_Lev_50{"CheckBox_Gen_Lev_50"}, CheckBox_Digital_BW_Flt{"CheckBox_Digital_BW_Flt"},
      CheckBox_Analog_BW_Flt{"CheckBox_Analog_BW_Flt"}, CheckBox_Dither_En{"CheckBox_Dither_En"},
      CheckBox_Use_ADC_0{"CheckBox_Use_ADC_0"}, CheckBox_Async_ADC_Test{"CheckBox_Async_ADC_Test"},
      CheckBox_NA_Rx_Shift_En{"CheckBox_NA_Rx_Shift_En"}, CheckBox_NA_Fix_Rx_F{"CheckBox_NA_Fix_Rx_F"},
      CheckBox_NA_Async_Fs_En{"CheckBox_NA_Async_Fs_En"};
  ctl::Label Label_Ext_F_Mult{"Label_Ext_F_Mult"};
  ctl::Combo_Box ComboBox_Ext_F_Mult{"ComboBox_Ext_F_Mult"}, ComboBox_Async_Fs_NF{"ComboBox_Async_Fs_NF"};
  ctl::Edit Edit_NA_Rx_Shift_F{"Edit_NA_Rx_Shift_F"};
  ctl::Button Button_Default{"Button_Default"}, Button_OK{"Button_OK"}, Button_Cancel{"Button_Cancel"};

  void FormShow();
  void Button_DefaultClick();

  // Set while the dialog loads its own controls: every value handler does nothing then.
  bool Loading = false;

 private:
  void Load_Controls();
};

extern TForm_ASet* Form_ASet;

// A valid number in the program's decimal notation / a valid decimal integer.
bool Aset_Is_Float(const std::string& text);
bool Aset_Is_Integer(const std::string& text);
// Enables, value labels and edit colours.
void Aset_Label_Format(TForm_ASet& form);
// "46.0 dB (x200)", "-20.0 dB (Gain 10.0)": a probe attenuation in 0.1 dB as the user reads it.
std::string Probe_Att_Text(int32_t tenths_db);
