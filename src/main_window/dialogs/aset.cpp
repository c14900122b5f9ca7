#include "main_window/dialogs/aset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "acquisition/controls_to_settings.h"
#include "acquisition/services.h"
#include "display/services.h"
#include "platform/int_convert.h"
#include "platform/numbers.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_ASet* Form_ASet = nullptr;

namespace {

constexpr int32_t Window_Color = 0xFFFFFF;
constexpr int32_t Invalid_Color = 0xFF00FF;
// The velocity factor a user can type, in 0.1 %: the range the settings keep.
constexpr int32_t Vel_Factor_Min = 1, Vel_Factor_Max = 1000;

enum class After { Nothing, Redraw, Apply };

void Act(After after) {
  if (!MFrm) return;
  if (after == After::Apply) Apply_Settings(*MFrm);
  else if (after == After::Redraw) Redraw_Request(*MFrm);
}

// A check box and the byte setting it carries.
struct Box_Row {
  ctl::Check_Box TForm_ASet::*box;
  uint8_t* value;
  After after;
  bool labels;  // refreshes the labels and enables
  const char* english;
  const char* russian;
};
const Box_Row Box_Rows[] = {
    {&TForm_ASet::CheckBox_Refl_Cursors, &Refl_Cursors, After::Redraw, false, "Reflectometer Cursors",
     "Маркерные измерения для рефлектометра"},
    {&TForm_ASet::CheckBox_Comma_CSV, &Comma_CSV, After::Nothing, false, "Force Comma for CSV Export",
     "Разделитель запятая для CSV"},
    {&TForm_ASet::CheckBox_IQ_Markers, &IQ_Markers, After::Redraw, false, "Tracking Markers for FRA, AA",
     "Следящие маркеры ИАЧХ, АА"},
    {&TForm_ASet::CheckBox_IQ_Win_En, &IQ_Win_En, After::Apply, false, "FRA, AA Filter", "Фильтр ИАЧХ, АА"},
    {&TForm_ASet::CheckBox_Gen_Lev_dBm, &Gen_Lev_dBm, After::Redraw, false, "Generator Level in dBm",
     "Уровень генератора в dBm"},
    {&TForm_ASet::CheckBox_Gen_Lev_50, &Gen_Lev_50, After::Redraw, false, "Generator Level for 50 Ohm Load",
     "Уровень генератора на 50 Ом"},
    {&TForm_ASet::CheckBox_Digital_BW_Flt, &Digital_BW_Flt, After::Apply, false, "Digital BW Filter",
     "Цифровой фильтр BW"},
    {&TForm_ASet::CheckBox_Analog_BW_Flt, &Analog_BW_Flt, After::Apply, false, "Analog BW Filter",
     "Аналоговый фильтр BW"},
    {&TForm_ASet::CheckBox_Dither_En, &Dither_En, After::Apply, false, "Dither Signal", "Dither сигнал"},
    {&TForm_ASet::CheckBox_Use_ADC_0, &Use_ADC_0, After::Apply, false, "Use ADC 0", "Исп. ADC 0"},
    {&TForm_ASet::CheckBox_Async_ADC_Test, &Async_ADC_Test, After::Apply, true, "Async. ADC Test",
     "Тест асинхр. ADC"},
    {&TForm_ASet::CheckBox_NA_Rx_Shift_En, &NA_Rx_Shift_En, After::Apply, true, "FRA Rx Freq. Shift (Hz)",
     "Сдвиг F Rx ИАЧХ (Гц)"},
    {&TForm_ASet::CheckBox_NA_Fix_Rx_F, &NA_Fix_Rx_F, After::Apply, true, "Fix. F Rx", "Фикс. F Rx"},
    {&TForm_ASet::CheckBox_NA_Async_Fs_En, &NA_Async_Fs_En, After::Apply, true, "FRA Async. Fs Mode",
     "Асинхр. Fs режим ИАЧХ"},
};

// The velocity factor the edit's text gives, in 0.1 %; false for text that is no number or out
// of range.
bool Vel_Factor_Of(const std::string& text, int32_t& tenths) {
  double percent = 0;
  if (!Parse_Float(text, percent)) return false;
  const int64_t v = Round_To_Int(percent * 10);
  if (v < Vel_Factor_Min || v > Vel_Factor_Max) return false;
  tenths = static_cast<int32_t>(v);
  return true;
}

bool Shift_Of(const std::string& text, int32_t& hz) {
  int64_t v = 0;
  if (!Text_To_Int(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
  hz = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool Aset_Is_Float(const std::string& text) {
  double v = 0;
  return Parse_Float(text, v);
}

bool Aset_Is_Integer(const std::string& text) {
  int64_t v = 0;
  return Text_To_Int(text, v);
}

std::string Probe_Att_Text(int32_t tenths_db) {
  const double a = tenths_db * 0.1;
  const double k = std::pow(10.0, 0.05 * a);
  const bool gain = tenths_db < 0;
  const double shown = gain ? 1 / k : k;
  const int d = shown < 10 ? 2 : shown < 100 ? 1 : 0;
  return Format_Fixed(a, 1) + " dB " + (gain ? "(Gain " : "(x") + Format_Fixed(shown, d) + ")";
}

TForm_ASet::TForm_ASet() : ctl::Form("Form_ASet") {
  Set_Caption("Advanced Settings");
  Set_Client_Size(650, 400);
  auto place = [this](ctl::Control& c, int x, int y, int w, int h) { ctl::Place(c, *this, x, y, w, h); };
  place(Label_AD_Match_, 8, 8, 310, 16);
  place(ScrollBar_AD_Match, 8, 28, 210, 17);
  place(Label_AD_Match, 226, 28, 100, 16);
  ScrollBar_AD_Match.Set_Params(128, 16, 240);
  ScrollBar_AD_Match.Large_Change = 8;
  place(Label_Probe_Att, 8, 58, 310, 16);
  place(ScrollBar_Probe_1_Att, 8, 78, 150, 17);
  place(Label_Probe_1_Att, 166, 78, 150, 16);
  place(ScrollBar_Probe_2_Att, 8, 102, 150, 17);
  place(Label_Probe_2_Att, 166, 102, 150, 16);
  for (ctl::Scroll_Bar* s : {&ScrollBar_Probe_1_Att, &ScrollBar_Probe_2_Att}) {
    s->Set_Params(0, -600, 600);
    s->Large_Change = 10;
  }
  place(Label_Reflectometer, 8, 134, 240, 16);
  place(Edit_Vel_Factor, 250, 131, 66, 22);
  place(CheckBox_Refl_Cursors, 8, 158, 310, 20);
  place(Label_AA_R0_Var, 8, 188, 310, 16);
  place(ScrollBar_AA_R0_Var, 8, 208, 210, 17);
  place(Label_R0_Var, 226, 208, 100, 16);
  ScrollBar_AA_R0_Var.Set_Params(2000, 100, 3200);
  ScrollBar_AA_R0_Var.Large_Change = 10;
  place(CheckBox_Comma_CSV, 8, 238, 310, 20);

  int y = 8;
  for (const Box_Row& r : Box_Rows) {
    if (r.box == &TForm_ASet::CheckBox_Refl_Cursors || r.box == &TForm_ASet::CheckBox_Comma_CSV) continue;
    place(this->*r.box, 336, y, r.box == &TForm_ASet::CheckBox_NA_Rx_Shift_En ? 200 : 300, 20);
    (this->*r.box).Set_Caption(r.english);
    if (r.box == &TForm_ASet::CheckBox_Async_ADC_Test) {
      y += 26;
      place(Label_Ext_F_Mult, 336, y + 3, 220, 16);
      place(ComboBox_Ext_F_Mult, 566, y, 64, 22);
    }
    if (r.box == &TForm_ASet::CheckBox_NA_Rx_Shift_En) place(Edit_NA_Rx_Shift_F, 540, y - 1, 90, 22);
    y += r.box == &TForm_ASet::CheckBox_Async_ADC_Test ? 28 : 24;
  }
  place(ComboBox_Async_Fs_NF, 336, y, 294, 22);
  for (int m = 1; m <= 15; ++m) ComboBox_Ext_F_Mult.Add(std::to_string(m));
  for (const char* s : {"1.  Fs rx = 35/36 Fs tx", "2.  Fs rx = 29/31 Fs tx", "3.  Fs rx = 29/32 Fs tx"})
    ComboBox_Async_Fs_NF.Add(s);

  place(Button_Default, 8, 366, 90, 25);
  place(Button_OK, 462, 366, 80, 25);
  place(Button_Cancel, 550, 366, 90, 25);
  Button_Default.Set_Caption("Default");
  ctl::Make_Dialog_Buttons(Button_OK, Button_Cancel);

  // Each value handler writes its setting, refreshes the labels where they show it and applies.
  auto handler = [this](std::function<void()> write, After after, bool labels) {
    return [this, write = std::move(write), after, labels] {
      if (Loading) return;
      write();
      if (labels) Aset_Label_Format(*this);
      Act(after);
    };
  };
  ScrollBar_AD_Match.On_Change =
      handler([this] { AD_Match = static_cast<uint8_t>(ScrollBar_AD_Match.Position()); }, After::Apply, true);
  auto probe = [](int32_t& att, ctl::Scroll_Bar& bar) {
    att = bar.Position();
    A1_Range_Changed = 1;
    A2_Range_Changed = 1;
  };
  ScrollBar_Probe_1_Att.On_Change = handler([this, probe] { probe(Probe_1_Att, ScrollBar_Probe_1_Att); },
                                            After::Apply, true);
  ScrollBar_Probe_2_Att.On_Change = handler([this, probe] { probe(Probe_2_Att, ScrollBar_Probe_2_Att); },
                                            After::Apply, true);
  ScrollBar_AA_R0_Var.On_Change = handler([this] { AA_R0_Var = ScrollBar_AA_R0_Var.Position(); },
                                          After::Redraw, true);
  Edit_Vel_Factor.On_Change = handler([this] { Vel_Factor_Of(Edit_Vel_Factor.Text(), Vel_Factor); },
                                      After::Redraw, true);
  Edit_NA_Rx_Shift_F.On_Change = handler([this] { Shift_Of(Edit_NA_Rx_Shift_F.Text(), NA_Rx_Shift_F); },
                                         After::Apply, true);
  for (const Box_Row& r : Box_Rows)
    (this->*r.box).On_Click = handler([this, r] { *r.value = (this->*r.box).Checked() ? 1 : 0; }, r.after, r.labels);
  ComboBox_Ext_F_Mult.On_Change =
      handler([this] { Ext_F_Mult = std::max(0, ComboBox_Ext_F_Mult.Item_Index()) + 1; }, After::Apply, false);
  ComboBox_Async_Fs_NF.On_Change =
      handler([this] { Async_Fs_NF = std::max(0, ComboBox_Async_Fs_NF.Item_Index()) + 1; }, After::Apply, false);
  Button_Default.On_Click = [this] { Button_DefaultClick(); };
  On_Show = [this] { FormShow(); };
}

void TForm_ASet::Load_Controls() {
  Loading = true;
  ScrollBar_AD_Match.Set_Position(AD_Match);
  ScrollBar_Probe_1_Att.Set_Position(Probe_1_Att);
  ScrollBar_Probe_2_Att.Set_Position(Probe_2_Att);
  ScrollBar_AA_R0_Var.Set_Position(AA_R0_Var);
  Edit_Vel_Factor.Set_Text(Format_Fixed(Vel_Factor * 0.1, 1));
  Edit_NA_Rx_Shift_F.Set_Text(std::to_string(NA_Rx_Shift_F));
  for (const Box_Row& r : Box_Rows) (this->*r.box).Set_Checked(*r.value != 0);
  ComboBox_Ext_F_Mult.Set_Item_Index(Ext_F_Mult - 1);
  ComboBox_Async_Fs_NF.Set_Item_Index(Async_Fs_NF - 1);
  Loading = false;
}

void TForm_ASet::FormShow() {
  Button_Cancel.Set_Focus();
  const bool analyser = Type_Bit0 != 0, debug = Debug_Mode != 0;
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{
           &Label_Reflectometer, &Edit_Vel_Factor, &CheckBox_Refl_Cursors, &Label_AA_R0_Var,
           &ScrollBar_AA_R0_Var, &Label_R0_Var, &CheckBox_IQ_Markers, &CheckBox_IQ_Win_En,
           &CheckBox_Gen_Lev_dBm, &CheckBox_Gen_Lev_50, &ComboBox_Ext_F_Mult, &Label_Ext_F_Mult,
           &CheckBox_NA_Rx_Shift_En, &Edit_NA_Rx_Shift_F, &CheckBox_NA_Async_Fs_En})
    c->Set_Visible(analyser);
  CheckBox_Digital_BW_Flt.Set_Visible(!Type_Mini);
  CheckBox_Analog_BW_Flt.Set_Visible(!Type_Mini);
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{&CheckBox_Dither_En, &CheckBox_Use_ADC_0,
                                                              &CheckBox_Async_ADC_Test, &ComboBox_Async_Fs_NF})
    c->Set_Visible(debug);
  CheckBox_NA_Fix_Rx_F.Set_Visible(analyser && debug);
  Load_Controls();

  const bool ru = Lang_Russian != 0;
  Set_Caption(ru ? "Дополнительные настройки" : "Advanced Settings");
  Label_AD_Match_.Set_Caption(ru ? "Сопряжение цифровых и аналоговых каналов по времени"
                                 : "Digital to Analog Chanels Time Matching");
  Label_Reflectometer.Set_Caption(ru ? "Коэффициент замедления линии %" : "Reflectometer Velocity Factor %");
  Label_Probe_Att.Set_Caption(ru ? "Затухание (усиление) пробников" : "User Defined Probe Attenuation");
  Label_AA_R0_Var.Set_Caption(ru ? "Произвольное Zo для AA" : "User Defined Zo for AA");
  for (const Box_Row& r : Box_Rows) (this->*r.box).Set_Caption(ru ? r.russian : r.english);
  Label_Ext_F_Mult.Set_Caption(ru ? "Внешний умножитель частоты" : "External Frequency Multiplier");
  Button_Cancel.Set_Caption(ru ? "Отмена" : "Cancel");
  Button_Default.Set_Caption(ru ? "По умолч." : "Default");
  Aset_Label_Format(*this);
}

void TForm_ASet::Button_DefaultClick() {
  Set_Advanced_Defaults();
  Load_Controls();
  Aset_Label_Format(*this);
  if (MFrm) Apply_Settings(*MFrm);
}

void Aset_Label_Format(TForm_ASet& f) {
  if (f.Loading) return;
  f.Edit_NA_Rx_Shift_F.Set_Enabled(NA_Rx_Shift_En != 0);
  f.CheckBox_NA_Fix_Rx_F.Set_Enabled(NA_Rx_Shift_En != 0);
  f.ComboBox_Async_Fs_NF.Set_Enabled(NA_Async_Fs_En != 0 || Async_ADC_Test != 0);
  std::string match = Format_Value_Unit((AD_Match - 128) * 5 * 0.125, 0, 1, false);
  if (Debug_Mode) match += "  (" + std::to_string(AD_Match) + ")";
  f.Label_AD_Match.Set_Caption(match);
  int32_t vel = 0;
  f.Edit_Vel_Factor.Set_Color(Vel_Factor_Of(f.Edit_Vel_Factor.Text(), vel) ? Window_Color : Invalid_Color);
  f.Label_Probe_1_Att.Set_Caption(Probe_Att_Text(Probe_1_Att));
  f.Label_Probe_2_Att.Set_Caption(Probe_Att_Text(Probe_2_Att));
  f.Label_R0_Var.Set_Caption(Format_Value_Unit(AA_R0_Var * 0.1, 5, 3, false));
  int32_t shift = 0;
  f.Edit_NA_Rx_Shift_F.Set_Color(Shift_Of(f.Edit_NA_Rx_Shift_F.Text(), shift) ? Window_Color : Invalid_Color);
}
