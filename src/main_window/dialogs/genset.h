// The generator settings dialog: the settings the generator panel does not carry (DC level and
// its mode, modulation, auxiliary output, time matching, external load, corrections). Every
// change is live: each handler writes its setting and applies at once, so the instrument
// follows while the dialog is open; the opener (generator_panel.h) gives Cancel its meaning.
#pragma once

#include <array>

#include "platform/ctl/controls.h"

class TForm_GeneratorSet : public ctl::Form {
 public:
  TForm_GeneratorSet();

  // DC level
  ctl::Group_Box GroupBox_Lev_Shift{"GroupBox_Lev_Shift"};
  ctl::Label Label_DC_Mode{"Label_DC_Mode"};
  ctl::Scroll_Bar ScrollBar_DAC_SHIFT{"ScrollBar_DAC_SHIFT"};
  ctl::Speed_Button SpeedButton_Zero{"SpeedButton_Zero"};
  ctl::Speed_Button SpeedButton_Positiv{"SpeedButton_Positiv"},
      SpeedButton_Zero_DC{"SpeedButton_Zero_DC"}, SpeedButton_Negativ{"SpeedButton_Negativ"},
      SpeedButton_Symmetrical{"SpeedButton_Symmetrical"};

  // Modulation
  ctl::Group_Box GroupBox_Gen_Mod{"GroupBox_Gen_Mod"};
  ctl::Speed_Button SpeedButton_AM{"SpeedButton_AM"}, SpeedButton_FM{"SpeedButton_FM"},
      SpeedButton_PM{"SpeedButton_PM"}, SpeedButton_Sum{"SpeedButton_Sum"};
  ctl::Check_Box CheckBox_Inv{"CheckBox_Inv"};
  ctl::Label Label_Mod_Src{"Label_Mod_Src"};
  ctl::Speed_Button SpeedButton_Int_Src{"SpeedButton_Int_Src"},
      SpeedButton_ESrc_A1{"SpeedButton_ESrc_A1"}, SpeedButton_ESrc_A2{"SpeedButton_ESrc_A2"},
      SpeedButton_ESrc_D1{"SpeedButton_ESrc_D1"}, SpeedButton_ESrc_D2{"SpeedButton_ESrc_D2"},
      SpeedButton_ESrc_D3{"SpeedButton_ESrc_D3"}, SpeedButton_ESrc_D4{"SpeedButton_ESrc_D4"},
      SpeedButton_Src_Pulse{"SpeedButton_Src_Pulse"}, SpeedButton_Src_AWG{"SpeedButton_Src_AWG"};
  ctl::Label Label_ModFreq{"Label_ModFreq"};
  ctl::Speed_Button SpeedButton_MF_10K{"SpeedButton_MF_10K"},
      SpeedButton_MF_100K{"SpeedButton_MF_100K"}, SpeedButton_MF_1M{"SpeedButton_MF_1M"},
      SpeedButton_MF_10M{"SpeedButton_MF_10M"}, SpeedButton_MF_100M{"SpeedButton_MF_100M"},
      SpeedButton_MF_Noise{"SpeedButton_MF_Noise"};
  ctl::Speed_Button SpeedButton_MF_Sin{"SpeedButton_MF_Sin"},
      SpeedButton_MF_Rect{"SpeedButton_MF_Rect"}, SpeedButton_MF_Trian{"SpeedButton_MF_Trian"},
      SpeedButton_MF_Up_Trian{"SpeedButton_MF_Up_Trian"},
      SpeedButton_MF_Dn_Trian{"SpeedButton_MF_Dn_Trian"};
  ctl::Scroll_Bar ScrollBar_MF_Fast{"ScrollBar_MF_Fast"}, ScrollBar_MF_Slow{"ScrollBar_MF_Slow"};
  ctl::Label Label_Mod_Param{"Label_Mod_Param"};
  ctl::Scroll_Bar ScrollBar_Mod_Param{"ScrollBar_Mod_Param"};
  ctl::Speed_Button SpeedButton_Dev_10K{"SpeedButton_Dev_10K"},
      SpeedButton_Dev_100K{"SpeedButton_Dev_100K"};

  // Auxiliary output, time matching, external load, corrections
  ctl::Group_Box GroupBox_Gen_Adv{"GroupBox_Gen_Adv"};
  ctl::Label Label_Gen_Extra{"Label_Gen_Extra"};
  ctl::Combo_Box ComboBox_Gen_Extra{"ComboBox_Gen_Extra"};
  ctl::Check_Box CheckBox_Invert{"CheckBox_Invert"};
  ctl::Label Label_Gen_Match{"Label_Gen_Match"}, Label_Gen_Match_{"Label_Gen_Match_"};
  ctl::Scroll_Bar ScrollBar_Gen_Match{"ScrollBar_Gen_Match"};
  ctl::Label Label_Gen_Load{"Label_Gen_Load"};
  ctl::Scroll_Bar ScrollBar_Gen_Load{"ScrollBar_Gen_Load"};
  ctl::Speed_Button SpeedButton_Set_50{"SpeedButton_Set_50"};
  ctl::Check_Box CheckBox_Gen_Sinxx_Corr{"CheckBox_Gen_Sinxx_Corr"},
      CheckBox_Gen_Corr{"CheckBox_Gen_Corr"}, CheckBox_Gen_200MHz{"CheckBox_Gen_200MHz"},
      CheckBox_Gen_Test{"CheckBox_Gen_Test"};
  ctl::Speed_Button SpeedButton_Rst_Ph{"SpeedButton_Rst_Ph"};

  ctl::Button Button_OK{"Button_OK"}, Button_Cancel{"Button_Cancel"};

  // Set while FormShow loads the controls: the handlers that loading fires write nothing.
  bool Loading = false;

  void FormShow();

  // Ordered lists: DC modes by their code (Positiv, Zero_DC, Negativ, Symmetrical); modulation
  // types by code (AM, FM, PM, SUM); sources by code (Int, A1, A2, D1..D4, Pulse, AWG);
  // modulating-frequency ranges by code (10 k .. 100 M).
  std::array<ctl::Speed_Button*, 4> DC_Mode_Buttons();
  std::array<ctl::Speed_Button*, 4> Mod_Type_Buttons();
  std::array<ctl::Speed_Button*, 9> Source_Buttons();
  std::array<ctl::Speed_Button*, 5> MF_Range_Buttons();

 private:
  void Build_DC_Level();
  void Build_Modulation();
  void Build_Advanced();
  void Connect_Handlers();
  void Apply_Captions();
};

extern TForm_GeneratorSet* Form_GeneratorSet;

// Rewrites the value labels, the enabled states of the waveform, range and DC-mode buttons and
// Gen_MF_Shape from the buttons; does nothing while the dialog is loading.
void Genset_Refresh(TForm_GeneratorSet& form);
