#include "calibration/scroll_dialog.h"

void Lay_Out_Scroll_Dialog(ctl::Form& form, ctl::Label& value, ctl::Scroll_Bar& bar, int min,
                           int max, ctl::Button& ok, ctl::Button& cancel) {
  form.Set_Client_Size(320, 112);
  ctl::Place(value, form, 12, 12, 296, 20);
  value.Bold = true;
  ctl::Place(bar, form, 12, 40, 296, 18);
  bar.Set_Params(0, min, max);
  bar.Large_Change = 10;
  ctl::Place(ok, form, 140, 74, 80, 26);
  ctl::Place(cancel, form, 228, 74, 80, 26);
  ctl::Make_Dialog_Buttons(ok, cancel);
}
