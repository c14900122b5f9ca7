/*
 * Asks for the interface language and records the answer as the ticked language item of the main
 * window's menu, at once when the list changes rather than on OK.
 */
#include "main_window/dialogs/sel_lng.h"

#include "window_state/mfrm.h"

TForm_Sel_Lng* Form_Sel_Lng = nullptr;

TForm_Sel_Lng::TForm_Sel_Lng() : ctl::Form("Form_Sel_Lng") {
  Set_Caption("Select Language.");
  Set_Client_Size(220, 90);
  ComboBox_Sel_Lng.Set_Parent(this);
  ComboBox_Sel_Lng.Set_Bounds(20, 16, 180, 22);
  ComboBox_Sel_Lng.Add("English");
  ComboBox_Sel_Lng.Add("Russian");
  OKButton.Set_Parent(this);
  OKButton.Set_Bounds(72, 52, 75, 25);
  OKButton.Set_Caption("OK");
  OKButton.Is_Default = true;
  OKButton.Modal_Result = ctl::mrOk;
  On_Show = [this] { FormShow(); };
  ComboBox_Sel_Lng.On_Change = [this] { ComboBox_Sel_LngChange(); };
  ComboBox_Sel_Lng.On_Close_Up = [this] { ComboBox_Sel_LngCloseUp(); };
}

void TForm_Sel_Lng::FormShow() {
  // Showing the dialog resets both the tick and the list to English, so OK without touching the
  // list means English; MFrm must exist by now.
  MFrm->Menu_English.Set_Checked(true);
  ComboBox_Sel_Lng.Set_Item_Index(0);
}

void TForm_Sel_Lng::ComboBox_Sel_LngChange() {
  if (ComboBox_Sel_Lng.Item_Index() != 0) MFrm->Menu_Russian.Set_Checked(true);
  else MFrm->Menu_English.Set_Checked(true);
}

// Hiding and showing the list again takes the keyboard focus off it.
void TForm_Sel_Lng::ComboBox_Sel_LngCloseUp() {
  ComboBox_Sel_Lng.Set_Visible(false);
  ComboBox_Sel_Lng.Set_Visible(true);
}
