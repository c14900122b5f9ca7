// The trigger settings dialog: the pre-trigger position, the noise reject, the logic thresholds
// of D1..D4 and the additional trigger conditions (T+). Every change is live: each handler
// copies the whole dialog into the settings globals, rewrites its labels and applies, so the
// instrument follows while the dialog is open; the opener restores the settings on Cancel.
#pragma once

#include <array>
#include <string>

#include "platform/ctl/controls.h"

class TForm_TrigSet : public ctl::Form {
 public:
  TForm_TrigSet();

  ctl::Radio_Group RadioGroup_PreTrig{"RadioGroup_PreTrig"}, RadioGroup_NR{"RadioGroup_NR"};
  ctl::Group_Box GroupBox_DCH{"GroupBox_DCH"}, GroupBox_TP{"GroupBox_TP"};
  ctl::Label Label_Lev_D123{"Label_Lev_D123"}, Label_Lev_D4{"Label_Lev_D4"};
  ctl::Scroll_Bar ScrollBar_Lev_D123{"ScrollBar_Lev_D123"}, ScrollBar_Lev_D4{"ScrollBar_Lev_D4"};
  ctl::Speed_Button SpeedButton_Same_Lev{"SpeedButton_Same_Lev"};

  // The conditions, one group: pulse, period, runt and slew times, the N-th pulse after T or
  // after En, and the video line; each as the rising and the falling variant.
  ctl::Speed_Button SpeedButton_Rise_Pul{"SpeedButton_Rise_Pul"},
      SpeedButton_Fall_Pul{"SpeedButton_Fall_Pul"}, SpeedButton_Rise_Per{"SpeedButton_Rise_Per"},
      SpeedButton_Fall_Per{"SpeedButton_Fall_Per"}, SpeedButton_Rise_Runt{"SpeedButton_Rise_Runt"},
      SpeedButton_Fall_Runt{"SpeedButton_Fall_Runt"},
      SpeedButton_Rise_Slew{"SpeedButton_Rise_Slew"},
      SpeedButton_Fall_Slew{"SpeedButton_Fall_Slew"},
      SpeedButton_Extra_Rise{"SpeedButton_Extra_Rise"},
      SpeedButton_Extra_Fall{"SpeedButton_Extra_Fall"},
      SpeedButton_Extra2_Rise{"SpeedButton_Extra2_Rise"},
      SpeedButton_Extra2_Fall{"SpeedButton_Extra2_Fall"}, SpeedButton_Video{"SpeedButton_Video"},
      SpeedButton_Video_Inv{"SpeedButton_Video_Inv"};
  // The name of each pair of condition buttons above it.
  std::array<ctl::Label, 7> Label_Conditions{
      ctl::Label{"Label_Cond_Pul"},   ctl::Label{"Label_Cond_Per"},    ctl::Label{"Label_Cond_Runt"},
      ctl::Label{"Label_Cond_Slew"},  ctl::Label{"Label_Cond_Extra"},  ctl::Label{"Label_Cond_Extra2"},
      ctl::Label{"Label_Cond_Video"}};
  ctl::Label Label_Trig_Mode{"Label_Trig_Mode"};

  ctl::Check_Box CheckBox_Trig_T_Mode{"CheckBox_Trig_T_Mode"};
  ctl::Speed_Button SpeedButton_T10uS{"SpeedButton_T10uS"}, SpeedButton_T100uS{"SpeedButton_T100uS"},
      SpeedButton_T1mS{"SpeedButton_T1mS"}, SpeedButton_T10mS{"SpeedButton_T10mS"},
      SpeedButton_T100mS{"SpeedButton_T100mS"}, SpeedButton_T1S{"SpeedButton_T1S"};
  ctl::Scroll_Bar ScrollBar_Trig_Tmin{"ScrollBar_Trig_Tmin"}, ScrollBar_Trig_Tmax{"ScrollBar_Trig_Tmax"};

  ctl::Check_Box CheckBox_LevA1{"CheckBox_LevA1"}, CheckBox_LevA2{"CheckBox_LevA2"},
      CheckBox_LevD1{"CheckBox_LevD1"}, CheckBox_LevD2{"CheckBox_LevD2"},
      CheckBox_LevD3{"CheckBox_LevD3"}, CheckBox_LevD4{"CheckBox_LevD4"};
  ctl::Label Label_Lev{"Label_Lev"};

  ctl::Scroll_Bar ScrollBar_Trig_Extra_N{"ScrollBar_Trig_Extra_N"};
  ctl::Label Label_Trig_Extra_N{"Label_Trig_Extra_N"};
  ctl::Button Button_OK{"Button_OK"}, Button_Cancel{"Button_Cancel"};

  // The level boxes in bit order: A1, A2, D1..D4 (the trigger source codes 0..5).
  std::array<ctl::Check_Box*, 6> Level_Boxes();
  // The T range buttons, 10 uS .. 1 S (Trig_Tmult 0..5).
  std::array<ctl::Speed_Button*, 6> T_Buttons();

  void FormShow();

  // Set while the dialog writes its own controls: every handler does nothing then.
  bool Loading = false;
  // A video button was chosen since the last copy into the settings.
  bool Video_Selected = false;

 private:
  // The common end of every handler: copy, relabel, apply.
  void Changed(bool trig_changed);
  void Build();
};

extern TForm_TrigSet* Form_TrigSet;

// Copies the whole dialog into the trigger settings (and the main window's edge button),
// enabling what the chosen mode and source allow.
void TrigSet_Apply(TForm_TrigSet& form);
// Rewrites the thresholds, the mode description, the T range, the level boxes, the pattern and
// the N label.
void TrigSet_Update_Labels(TForm_TrigSet& form);
// The caption of the T condition box for the current settings.
std::string TrigSet_T_Caption();
