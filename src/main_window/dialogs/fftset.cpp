#include "main_window/dialogs/fftset.h"

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/services.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_FFTSet* Form_FFTSet = nullptr;

namespace {

std::vector<std::string> Window_Names(bool ru) {
  if (ru)
    return {"Прямоугольное", "Ханна", "Плоское", "Хемминга", "Блэкмана", "Блэкмана — Харриса",
            "Наталла", "Блэкмана — Наталла", "Треугольное"};
  return {"Rectangular", "Hann",     "Flat top",         "Hamming",   "Blackman",
          "Blackman–Harris", "Nuttall", "Blackman–Nuttall", "Triangular"};
}

std::vector<std::string> Size_Items(bool ru) {
  return {"1024", "2048", "4096", "8192", "16384", "32768", "65536", ru ? "Авто" : "Auto"};
}

std::vector<std::string> Depth_Items(bool ru) {
  return {"2", "4", "8", "16", "32", "64", ru ? "Беск." : "Inf"};
}

std::vector<std::string> Zoom_Items(bool ru) {
  return {ru ? "Нет" : "None", "2x", "5x", "10x", "20x", "50x", "100x", "200x", "500x"};
}

std::vector<std::string> Scale_Items(bool ru) {
  if (ru) return {"дБВ", "дБм (50 Ом)", "дБм (75 Ом)", "дБм (600 Ом)"};
  return {"dBV", "dBm (50 Ohm)", "dBm (75 Ohm)", "dBm (600 Ohm)"};
}

}  // namespace

void Restart_Spectra() {
  FFT_Restart_Ave_A1 = 1;
  FFT_Restart_Ave_A2 = 1;
  FFT_Recalc_A1 = 1;
  FFT_Recalc_A2 = 1;
}

TForm_FFTSet::TForm_FFTSet() : ctl::Form("Form_FFTSet") {
  Set_Caption("FFT Settings");
  Set_Client_Size(520, 346);
  auto place = [this](ctl::Control& c, int x, int y, int w, int h) { ctl::Place(c, *this, x, y, w, h); };
  place(RadioGroup_FFT_Size, 8, 8, 110, 190);
  place(RadioGroup_FFT_Win, 126, 8, 170, 220);
  place(RadioGroup_FFT_VScale, 304, 8, 208, 110);
  place(RadioGroup_FFT_Zoom, 304, 124, 208, 104);
  RadioGroup_FFT_Zoom.Columns = 3;
  place(CheckBox_FFT_Ave_On, 8, 206, 110, 20);
  // The depths in two rows: in one, the longest caption has no room.
  place(RadioGroup_FFT_Ave, 8, 230, 288, 76);
  RadioGroup_FFT_Ave.Columns = 4;
  // The two short boxes share a row; the two long ones have a row each.
  place(CheckBox_FFT_15dB_div, 304, 236, 100, 20);
  place(CheckBox_FFT_Power, 412, 236, 100, 20);
  place(CheckBox_FFT_View_Sig, 304, 260, 208, 20);
  place(CheckBox_FFT_Calc_Both, 304, 284, 208, 20);
  place(Button_OK, 340, 314, 80, 25);
  place(Button_Cancel, 432, 314, 80, 25);
  RadioGroup_FFT_Size.Set_Caption("Points");
  RadioGroup_FFT_Size.Set_Items(Size_Items(false));
  RadioGroup_FFT_Win.Set_Caption("Window");
  RadioGroup_FFT_Win.Set_Items(Window_Names(false));
  RadioGroup_FFT_VScale.Set_Caption("Scale");
  RadioGroup_FFT_VScale.Set_Items(Scale_Items(false));
  RadioGroup_FFT_Ave.Set_Items(Depth_Items(false));
  RadioGroup_FFT_Zoom.Set_Caption("Zoom");
  RadioGroup_FFT_Zoom.Set_Items(Zoom_Items(false));
  CheckBox_FFT_15dB_div.Set_Caption("15 dB/Div");
  CheckBox_FFT_Power.Set_Caption("Power");
  CheckBox_FFT_Ave_On.Set_Caption("Averaging");
  CheckBox_FFT_View_Sig.Set_Caption("View Signal");
  CheckBox_FFT_Calc_Both.Set_Caption("Calc. Both Ch.");
  ctl::Make_Dialog_Buttons(Button_OK, Button_Cancel);

  // Each handler writes its setting; size, window and averaging also restart the spectra.
  auto index_of = [](ctl::Radio_Group& g) { return g.Item_Index() < 0 ? 0 : g.Item_Index(); };
  auto on = [this](auto write, bool restart) {
    return [this, write, restart] {
      if (Loading) return;
      write();
      if (restart) Restart_Spectra();
      if (MFrm) Redraw_Request(*MFrm);
    };
  };
  RadioGroup_FFT_Size.On_Click = on([this, index_of] { FFT_Size = index_of(RadioGroup_FFT_Size); }, true);
  RadioGroup_FFT_Win.On_Click = on([this, index_of] { FFT_Win = index_of(RadioGroup_FFT_Win); }, true);
  CheckBox_FFT_Ave_On.On_Click = on([this] { FFT_Ave_On = CheckBox_FFT_Ave_On.Checked(); }, true);
  RadioGroup_FFT_VScale.On_Click = on([this, index_of] { FFT_Scale = index_of(RadioGroup_FFT_VScale); }, false);
  RadioGroup_FFT_Ave.On_Click = on([this, index_of] { FFT_Ave = index_of(RadioGroup_FFT_Ave); }, false);
  RadioGroup_FFT_Zoom.On_Click = on([this, index_of] { FFT_Zoom = index_of(RadioGroup_FFT_Zoom); }, false);
  CheckBox_FFT_15dB_div.On_Click = on([this] { FFT_15dB_div = CheckBox_FFT_15dB_div.Checked(); }, false);
  CheckBox_FFT_Power.On_Click = on([this] { FFT_Power = CheckBox_FFT_Power.Checked(); }, false);
  CheckBox_FFT_View_Sig.On_Click = on([this] { FFT_View_Sig = CheckBox_FFT_View_Sig.Checked(); }, false);
  CheckBox_FFT_Calc_Both.On_Click = on([this] { FFT_Calc_Both = CheckBox_FFT_Calc_Both.Checked(); }, false);
  On_Show = [this] { FormShow(); };
}

void TForm_FFTSet::FormShow() {
  Button_Cancel.Set_Focus();
  Loading = true;
  CheckBox_FFT_Calc_Both.Set_Visible(Type_Bit01 != 0);
  RadioGroup_FFT_Size.Set_Item_Index(FFT_Size);
  RadioGroup_FFT_Win.Set_Item_Index(FFT_Win);
  RadioGroup_FFT_VScale.Set_Item_Index(FFT_Scale);
  RadioGroup_FFT_Ave.Set_Item_Index(FFT_Ave);
  RadioGroup_FFT_Zoom.Set_Item_Index(FFT_Zoom);
  CheckBox_FFT_15dB_div.Set_Checked(FFT_15dB_div != 0);
  CheckBox_FFT_Power.Set_Checked(FFT_Power != 0);
  CheckBox_FFT_Ave_On.Set_Checked(FFT_Ave_On != 0);
  CheckBox_FFT_View_Sig.Set_Checked(FFT_View_Sig != 0);
  CheckBox_FFT_Calc_Both.Set_Checked(FFT_Calc_Both != 0);
  Loading = false;

  const bool ru = Lang_Russian != 0;
  Set_Caption(ru ? "Установки БПФ" : "FFT Settings");
  RadioGroup_FFT_Size.Set_Caption(ru ? "Размер" : "Points");
  RadioGroup_FFT_Size.Set_Items(Size_Items(ru));
  RadioGroup_FFT_Ave.Set_Items(Depth_Items(ru));
  RadioGroup_FFT_Zoom.Set_Caption(ru ? "Растяжка" : "Zoom");
  RadioGroup_FFT_Zoom.Set_Items(Zoom_Items(ru));
  RadioGroup_FFT_Win.Set_Caption(ru ? "Весовое окно" : "Window");
  RadioGroup_FFT_Win.Set_Items(Window_Names(ru));
  RadioGroup_FFT_VScale.Set_Caption(ru ? "По вертикали" : "Scale");
  RadioGroup_FFT_VScale.Set_Items(Scale_Items(ru));
  CheckBox_FFT_15dB_div.Set_Caption(ru ? "15 дБ/Дел" : "15 dB/Div");
  CheckBox_FFT_Power.Set_Caption(ru ? "Мощность" : "Power");
  CheckBox_FFT_Ave_On.Set_Caption(ru ? "Усреднение" : "Averaging");
  CheckBox_FFT_View_Sig.Set_Caption(ru ? "Отображ. сигнал" : "View Signal");
  CheckBox_FFT_Calc_Both.Set_Caption(ru ? "Просчёт двух каналов" : "Calc. Both Ch.");
  Button_Cancel.Set_Caption(ru ? "Отмена" : "Cancel");
}
