// The language question of a first start: ticks the main window's English or Russian item.
#pragma once

#include "platform/ctl/controls.h"

class TForm_Sel_Lng : public ctl::Form {
 public:
  TForm_Sel_Lng();
  ctl::Combo_Box ComboBox_Sel_Lng{"ComboBox_Sel_Lng"};
  ctl::Button OKButton{"OKButton"};

  void FormShow();
  void ComboBox_Sel_LngChange();
  void ComboBox_Sel_LngCloseUp();
};

extern TForm_Sel_Lng* Form_Sel_Lng;
