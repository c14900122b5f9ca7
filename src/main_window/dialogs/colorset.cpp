#include "main_window/dialogs/colorset.h"

#include "acquisition/sc_thread.h"
#include "platform/ui_services.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_ColorSet* Form_ColorSet = nullptr;

std::array<TForm_ColorSet::Row, 14> TForm_ColorSet::Rows() {
  // The order of the stored colours: A1, A2, D1..D4, background, border, markers, grid, grid
  // frame, trigger position, FFT, extra info.
  return {{{&Button_cl_A1, &Panel_cl_A1},
           {&Button_cl_A2, &Panel_cl_A2},
           {&Button_cl_D1, &Panel_cl_D1},
           {&Button_cl_D2, &Panel_cl_D2},
           {&Button_cl_D3, &Panel_cl_D3},
           {&Button_cl_D4, &Panel_cl_D4},
           {&Button_clBackground, &Panel_clBackground},
           {&Button_clBorder, &Panel_clBorder},
           {&Button_clMarkers, &Panel_clMarkers},
           {&Button_clGrid, &Panel_clGrid},
           {&Button_clGrid_Frame, &Panel_clGrid_Frame},
           {&Button_clTrig_Pos, &Panel_clTrig_Pos},
           {&Button_clFFT, &Panel_clFFT},
           {&Button_Extra_Info, &Panel_clExtra_Info}}};
}

TForm_ColorSet::TForm_ColorSet() : ctl::Form("Form_ColorSet") {
  Set_Caption("Color Settings");
  Set_Client_Size(330, 290);
  const auto rows = Rows();
  for (int i = 0; i < 14; ++i) {
    // Channels and the FFT/extra-info colours on the left, the screen's own on the right.
    const int col = i >= 6 && i <= 11 ? 1 : 0;
    const int line = col ? i - 6 : (i < 6 ? i : i - 6);
    const int x = 10 + col * 160, y = 10 + line * 30;
    rows[i].button->Set_Parent(this);
    rows[i].button->Set_Bounds(x, y, 100, 25);
    rows[i].swatch->Set_Parent(this);
    rows[i].swatch->Set_Bounds(x + 106, y, 40, 25);
    rows[i].button->On_Click = [this, i] { Color_ButtonClick(i); };
  }
  for (ctl::Button* b : {&Button_clDefault, &Button_clDefault2, &Button_OK, &Button_Cancel})
    b->Set_Parent(this);
  Button_clDefault.Set_Bounds(10, 250, 70, 25);
  Button_clDefault2.Set_Bounds(86, 250, 70, 25);
  Button_OK.Set_Bounds(170, 250, 70, 25);
  Button_Cancel.Set_Bounds(246, 250, 74, 25);
  ctl::Make_Dialog_Buttons(Button_OK, Button_Cancel);
  Button_clDefault.On_Click = [this] { Button_clDefaultClick(); };
  Button_clDefault2.On_Click = [this] { Button_clDefault2Click(); };
  On_Show = [this] { FormShow(); };
  ColorSet_Show_Swatches(*this);
}

void ColorSet_Show_Swatches(TForm_ColorSet& form) {
  const auto rows = form.Rows();
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i].swatch->Set_Color(Screen_Colors[Stored_Colors[i].index]);
}

void TForm_ColorSet::FormShow() {
  Button_Cancel.Set_Focus();
  Button_cl_A2.Set_Visible(Type_Bit01 != 0);
  Panel_cl_A2.Set_Visible(Type_Bit01 != 0);
  // On the analyser models the channel colours also draw the analyser curves.
  const bool analyser = Type_Bit0 != 0;
  Button_cl_A1.Set_Caption(analyser ? "A1, SWR" : "A1");
  Button_cl_A2.Set_Caption(analyser ? "A2, Rs" : "A2");
  Button_cl_D1.Set_Caption(analyser ? "D1, Ampl, Rp" : "D1");
  Button_cl_D2.Set_Caption(analyser ? "D2, Ph" : "D2");
  Button_cl_D3.Set_Caption(analyser ? "D3, Xs" : "D3");
  Button_cl_D4.Set_Caption(analyser ? "D4, |Z|" : "D4");
  const bool ru = Lang_Russian != 0;
  Set_Caption(ru ? "Установки цветов" : "Color Settings");
  Button_clBackground.Set_Caption(ru ? "Фон сетки" : "Background");
  Button_clBorder.Set_Caption(ru ? "Фон полей" : "Border");
  Button_clMarkers.Set_Caption(ru ? "Маркеры" : "Markers");
  Button_clGrid.Set_Caption(ru ? "Сетка" : "Grid");
  Button_clGrid_Frame.Set_Caption(ru ? "Рамка сетки" : "Grid frame");
  Button_clTrig_Pos.Set_Caption(ru ? "Линия синхр." : "Trig. position");
  Button_clFFT.Set_Caption(ru ? "БПФ, Xp" : "FFT, Xp");
  Button_Extra_Info.Set_Caption(ru ? "Доп. информ." : "Extra info");
  Button_Cancel.Set_Caption(ru ? "Отмена" : "Cancel");
  Button_clDefault.Set_Caption(ru ? "Умолч." : "Set");
  Button_clDefault2.Set_Caption(ru ? "Ч/Б" : "B&&W");
  ColorSet_Show_Swatches(*this);
}

void TForm_ColorSet::Color_ButtonClick(int row) {
  int32_t chosen = ColorDialog1_Color;
  if (ui::Ui().Choose_Color(chosen)) {
    ColorDialog1_Color = chosen;
    Set_Screen_Color(Stored_Colors[row].index, chosen);
  }
  ColorSet_Show_Swatches(*this);
  Redraw_Request(*MFrm);
}

void TForm_ColorSet::Button_clDefaultClick() {
  Apply_Color_Preset(Color_Preset::Set);
  ColorSet_Show_Swatches(*this);
  Redraw_Request(*MFrm);
}

void TForm_ColorSet::Button_clDefault2Click() {
  Apply_Color_Preset(Color_Preset::BW);
  ColorSet_Show_Swatches(*this);
  Redraw_Request(*MFrm);
}
