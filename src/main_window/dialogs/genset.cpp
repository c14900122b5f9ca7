#include "main_window/dialogs/genset.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "acquisition/register_image.h"
#include "acquisition/services.h"
#include "display/services.h"
#include "platform/numbers.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_GeneratorSet* Form_GeneratorSet = nullptr;

namespace {

constexpr int DC_Shift_Min = -3000, DC_Shift_Max = 3300;  // mV
constexpr int Load_Open = 1000;                           // Gen_Load of an open output
constexpr int Load_50_Ohm = 500;
constexpr int MF_Range_Top = 4;                           // "100 M"
constexpr int32_t Shape_Noise = 7;

// Speed-button groups of the dialog.
enum : int { G_Mod_Type = 30, G_Source = 31, G_MF_Range = 33, G_MF_Shape = 34, G_Deviation = 35,
             G_DC_Mode = 36 };

const char* Text(const char* en, const char* ru) { return Lang_Russian ? ru : en; }

std::string FVU(double value, int32_t unit, int32_t resolution) {
  return Format_Value_Unit(value, unit, resolution, false);
}

// Places a control and gives it its design caption.
void Put(ctl::Control& c, ctl::Container& parent, int left, int top, int width, int height,
         const char* caption = "") {
  ctl::Place(c, parent, left, top, width, height);
  c.Set_Caption(caption);
}

void Group(std::initializer_list<ctl::Speed_Button*> buttons, int group) {
  for (ctl::Speed_Button* b : buttons) b->Set_Group_Index(group);
}

bool Channel_Source() { return Gen_Mod_Src == 1 || Gen_Mod_Src == 2; }

}  // namespace

std::array<ctl::Speed_Button*, 4> TForm_GeneratorSet::DC_Mode_Buttons() {
  return {&SpeedButton_Positiv, &SpeedButton_Zero_DC, &SpeedButton_Negativ,
          &SpeedButton_Symmetrical};
}

std::array<ctl::Speed_Button*, 4> TForm_GeneratorSet::Mod_Type_Buttons() {
  return {&SpeedButton_AM, &SpeedButton_FM, &SpeedButton_PM, &SpeedButton_Sum};
}

std::array<ctl::Speed_Button*, 9> TForm_GeneratorSet::Source_Buttons() {
  return {&SpeedButton_Int_Src, &SpeedButton_ESrc_A1, &SpeedButton_ESrc_A2,
          &SpeedButton_ESrc_D1, &SpeedButton_ESrc_D2, &SpeedButton_ESrc_D3,
          &SpeedButton_ESrc_D4, &SpeedButton_Src_Pulse, &SpeedButton_Src_AWG};
}

std::array<ctl::Speed_Button*, 5> TForm_GeneratorSet::MF_Range_Buttons() {
  return {&SpeedButton_MF_10K, &SpeedButton_MF_100K, &SpeedButton_MF_1M, &SpeedButton_MF_10M,
          &SpeedButton_MF_100M};
}

TForm_GeneratorSet::TForm_GeneratorSet() : ctl::Form("Form_GeneratorSet") {
  Set_Caption("Generator Settings");
  Set_Client_Size(520, 534);
  Build_DC_Level();
  Build_Modulation();
  Build_Advanced();
  ctl::Place(Button_OK, *this, 352, 500, 75, 25);
  ctl::Place(Button_Cancel, *this, 437, 500, 75, 25);
  ctl::Make_Dialog_Buttons(Button_OK, Button_Cancel);
  Connect_Handlers();
  On_Show = [this] { FormShow(); };
}

void TForm_GeneratorSet::Build_DC_Level() {
  auto& g = GroupBox_Lev_Shift;
  Put(g, *this, 8, 6, 504, 70, "DC Level");
  Put(Label_DC_Mode, g, 10, 18, 330, 16);
  Put(ScrollBar_DAC_SHIFT, g, 10, 42, 340, 17);
  ScrollBar_DAC_SHIFT.Set_Params(0, DC_Shift_Min, DC_Shift_Max);
  ScrollBar_DAC_SHIFT.Large_Change = 10;
  Put(SpeedButton_Zero, g, 358, 40, 26, 21, "0");
  // The four ways the level sets the waveform: its bottom, its mean, its top or its middle.
  constexpr const char* glyphs[] = {"_/", "=", "\\_", "+/-"};
  const auto modes = DC_Mode_Buttons();
  for (size_t i = 0; i < modes.size(); ++i)
    Put(*modes[i], g, 394 + static_cast<int>(i) * 27, 40, 26, 21, glyphs[i]);
  Group({modes[0], modes[1], modes[2], modes[3]}, G_DC_Mode);
}

void TForm_GeneratorSet::Build_Modulation() {
  auto& g = GroupBox_Gen_Mod;
  Put(g, *this, 8, 82, 504, 236, "Modulation");
  constexpr const char* types[] = {"AM", "FM", "PM", "SUM"};
  const auto type_buttons = Mod_Type_Buttons();
  for (size_t i = 0; i < type_buttons.size(); ++i)
    Put(*type_buttons[i], g, 10 + static_cast<int>(i) * 46, 18, 45, 21, types[i]);
  Group({&SpeedButton_AM, &SpeedButton_FM, &SpeedButton_PM, &SpeedButton_Sum}, G_Mod_Type);
  Put(CheckBox_Inv, g, 210, 20, 150, 17, "Inversion");

  Put(Label_Mod_Src, g, 10, 46, 360, 15, "Modulation Signal Source");
  constexpr const char* sources[] = {"Int", "A1", "A2", "D1", "D2", "D3", "D4", "Pulse", "AWG"};
  const auto source_buttons = Source_Buttons();
  int x = 10;
  for (size_t i = 0; i < source_buttons.size(); ++i) {
    const int width = i == 0 || i >= 7 ? 52 : 40;  // the named sources take more room
    Put(*source_buttons[i], g, x, 63, width, 21, sources[i]);
    source_buttons[i]->Set_Group_Index(G_Source);
    x += width + 1;
  }

  Put(Label_ModFreq, g, 10, 92, 380, 15);
  constexpr const char* ranges[] = {"10 k", "100 k", "1 M", "10 M", "100 M"};
  const auto range_buttons = MF_Range_Buttons();
  for (size_t i = 0; i < range_buttons.size(); ++i) {
    Put(*range_buttons[i], g, 10 + static_cast<int>(i) * 44, 110, 43, 21, ranges[i]);
    range_buttons[i]->Set_Group_Index(G_MF_Range);
  }
  Put(SpeedButton_MF_Noise, g, 232, 110, 50, 21, "Noise");
  SpeedButton_MF_Noise.Set_Group_Index(G_MF_Range);
  // The modulating waveforms, with the glyph texts of the main window's waveform buttons.
  struct Wave {
    ctl::Speed_Button* button;
    const char* glyph;
    const char* hint;
  };
  const Wave waves[] = {{&SpeedButton_MF_Sin, "~", "Sine"},
                        {&SpeedButton_MF_Rect, "Sq", "Square"},
                        {&SpeedButton_MF_Trian, "/\\", "Triangle"},
                        {&SpeedButton_MF_Up_Trian, "/|", "Ramp up"},
                        {&SpeedButton_MF_Dn_Trian, "|\\", "Ramp down"}};
  for (size_t i = 0; i < std::size(waves); ++i) {
    Put(*waves[i].button, g, 300 + static_cast<int>(i) * 24, 110, 23, 21, waves[i].glyph);
    waves[i].button->Set_Hint(waves[i].hint);
    waves[i].button->Set_Group_Index(G_MF_Shape);
  }
  Put(ScrollBar_MF_Fast, g, 10, 138, 484, 17);
  Put(ScrollBar_MF_Slow, g, 10, 160, 484, 17);
  for (ctl::Scroll_Bar* s : {&ScrollBar_MF_Fast, &ScrollBar_MF_Slow}) {
    s->Set_Params(0, 0, 10000);
    s->Large_Change = 10;
  }

  Put(Label_Mod_Param, g, 10, 186, 380, 15);
  Put(ScrollBar_Mod_Param, g, 10, 206, 384, 17);
  ScrollBar_Mod_Param.Set_Params(0, 0, 1000);
  ScrollBar_Mod_Param.Large_Change = 10;
  Put(SpeedButton_Dev_10K, g, 402, 204, 45, 21, "10 k");
  Put(SpeedButton_Dev_100K, g, 449, 204, 45, 21, "100 k");
  Group({&SpeedButton_Dev_10K, &SpeedButton_Dev_100K}, G_Deviation);
}

void TForm_GeneratorSet::Build_Advanced() {
  auto& g = GroupBox_Gen_Adv;
  Put(g, *this, 8, 324, 504, 168, "Advanced Settings");
  Put(Label_Gen_Extra, g, 10, 20, 160, 15, "Aux Output");
  Put(ComboBox_Gen_Extra, g, 172, 16, 120, 21);
  for (const char* item :
       {"LOG 0", "LOG 1", "TRIG. OUT", "PULSE GEN.", "AWG GEN.", "NOISE", "100 MHz", "D1 INPUT"})
    ComboBox_Gen_Extra.Add(item);
  Put(CheckBox_Invert, g, 302, 18, 120, 17, "Inv.");

  Put(Label_Gen_Match, g, 10, 44, 380, 15);
  Put(Label_Gen_Match_, g, 440, 44, 54, 15);
  Put(ScrollBar_Gen_Match, g, 10, 62, 484, 17);
  ScrollBar_Gen_Match.Set_Params(195, 16, 240);
  ScrollBar_Gen_Match.Large_Change = 8;

  Put(Label_Gen_Load, g, 10, 86, 380, 15);
  Put(SpeedButton_Set_50, g, 420, 82, 74, 21, "50 Ohm");
  Put(ScrollBar_Gen_Load, g, 10, 104, 484, 17);
  ScrollBar_Gen_Load.Set_Params(Load_Open, 0, Load_Open);
  ScrollBar_Gen_Load.Large_Change = 100;

  Put(CheckBox_Gen_Sinxx_Corr, g, 10, 130, 160, 17, "Sin(x)/x Correction");
  CheckBox_Gen_Sinxx_Corr.Allow_Grayed = true;
  Put(CheckBox_Gen_Corr, g, 174, 130, 120, 17, "DAC Correction");
  Put(CheckBox_Gen_200MHz, g, 298, 130, 110, 17, "Up to 200 MHz");
  Put(CheckBox_Gen_Test, g, 412, 130, 86, 17, "Test");
  Put(SpeedButton_Rst_Ph, g, 10, 148, 110, 18, "Phase Reset");
}

void TForm_GeneratorSet::Connect_Handlers() {
  // A handler that writes a setting does nothing while the dialog loads its controls.
  const auto live = [this](auto write, bool refresh = true) {
    return [this, write, refresh] {
      if (Loading) return;
      write();
      if (refresh) Genset_Refresh(*this);
      Apply_Settings(*MFrm);
    };
  };

  ScrollBar_DAC_SHIFT.On_Change = live([this] { Gen_DC_Shift = ScrollBar_DAC_SHIFT.Position(); });
  SpeedButton_Zero.On_Click = [this] { ScrollBar_DAC_SHIFT.Set_Position(0); };
  const auto dc_modes = DC_Mode_Buttons();
  for (size_t i = 0; i < dc_modes.size(); ++i)
    dc_modes[i]->On_Click = live([i] { GEN_DC_Mode = static_cast<int32_t>(i); });
  const auto types = Mod_Type_Buttons();
  for (size_t i = 0; i < types.size(); ++i)
    types[i]->On_Click = live([i] { Gen_Mod_Type = static_cast<int32_t>(i); });
  const auto sources = Source_Buttons();
  for (size_t i = 0; i < sources.size(); ++i)
    sources[i]->On_Click = live([i] { Gen_Mod_Src = static_cast<int32_t>(i); });
  CheckBox_Inv.On_Click =
      live([this] { Gen_Inv = CheckBox_Inv.State() != ctl::Check_State::Unchecked ? 1 : 0; });
  ScrollBar_MF_Fast.On_Change = live([this] { Gen_MF_Fast = ScrollBar_MF_Fast.Position(); });
  ScrollBar_MF_Slow.On_Change = live([this] { Gen_MF_Slow = ScrollBar_MF_Slow.Position(); });
  const auto ranges = MF_Range_Buttons();
  for (size_t i = 0; i < ranges.size(); ++i)
    ranges[i]->On_Click = live([i] { Gen_MF_Mult = static_cast<int32_t>(i); });
  // The waveform choices write nothing themselves: the refresh derives the shape from the buttons.
  for (ctl::Speed_Button* b : {&SpeedButton_MF_Noise, &SpeedButton_MF_Sin, &SpeedButton_MF_Rect,
                               &SpeedButton_MF_Trian, &SpeedButton_MF_Up_Trian,
                               &SpeedButton_MF_Dn_Trian})
    b->On_Click = [this] {
      Genset_Refresh(*this);
      Apply_Settings(*MFrm);
    };
  ScrollBar_Mod_Param.On_Change = live([this] { Gen_Mod_Param = ScrollBar_Mod_Param.Position(); });
  SpeedButton_Dev_10K.On_Click = live([] { Gen_DF_Mult = 0; });
  SpeedButton_Dev_100K.On_Click = live([] { Gen_DF_Mult = 1; });
  ComboBox_Gen_Extra.On_Change = live(
      [this] { Gen_Extra_Sel = static_cast<uint8_t>(std::max(0, ComboBox_Gen_Extra.Item_Index())); },
      false);
  ComboBox_Gen_Extra.On_Close_Up = [this] {
    ComboBox_Gen_Extra.Set_Visible(false);
    ComboBox_Gen_Extra.Set_Visible(true);
  };
  CheckBox_Invert.On_Click = live([this] { Gen_Extra_Inv = CheckBox_Invert.Checked(); }, false);
  ScrollBar_Gen_Match.On_Change =
      live([this] { Gen_Match = static_cast<uint8_t>(ScrollBar_Gen_Match.Position()); });
  ScrollBar_Gen_Load.On_Change = live([this] { Gen_Load = ScrollBar_Gen_Load.Position(); });
  SpeedButton_Set_50.On_Click = live([this] {
    Gen_Load = Load_50_Ohm;
    ScrollBar_Gen_Load.Set_Position(Load_50_Ohm);
  });
  CheckBox_Gen_Sinxx_Corr.On_Click = live(
      [this] {
        switch (CheckBox_Gen_Sinxx_Corr.State()) {
          case ctl::Check_State::Unchecked: Gen_Sinxx_Corr = 0; break;
          case ctl::Check_State::Grayed: Gen_Sinxx_Corr = 1; break;
          case ctl::Check_State::Checked: Gen_Sinxx_Corr = 2; break;
        }
      },
      false);
  CheckBox_Gen_Corr.On_Click = live([this] { Gen_Corr = CheckBox_Gen_Corr.Checked(); }, false);
  CheckBox_Gen_Test.On_Click = live([this] { Gen_Test = CheckBox_Gen_Test.Checked(); }, false);
  CheckBox_Gen_200MHz.On_Click = live([this] {
    Gen_200MHz = CheckBox_Gen_200MHz.Checked();
    SpeedButton_MF_100M.Set_Caption(Gen_200MHz && Debug_Mode ? "200 M" : "100 M");
  });
  SpeedButton_Rst_Ph.On_Click = [] {
    Gen_Rst_Ph_Req = 1;
    Apply_Settings(*MFrm);
  };
}

void TForm_GeneratorSet::FormShow() {
  Button_Cancel.Set_Focus();
  Loading = true;
  TMFrm& m = *MFrm;

  GroupBox_Lev_Shift.Set_Visible(!Type_Mini);
  SpeedButton_ESrc_A2.Set_Visible(Type_Bit01 != 0);
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{
           &SpeedButton_Rst_Ph, &CheckBox_Gen_Corr, &CheckBox_Gen_200MHz, &CheckBox_Gen_Test,
           &Label_Gen_Match_})
    c->Set_Visible(Debug_Mode != 0);

  // While the multi-rate capture takes the inputs, they cannot modulate the running generator.
  const bool inputs_taken =
      m.SpeedButton_Strobo.Down() && m.SpeedButton_Mod.Down() && m.SpeedButton_GenOn.Down();
  for (ctl::Speed_Button* b : {&SpeedButton_ESrc_A1, &SpeedButton_ESrc_D1, &SpeedButton_ESrc_D2,
                               &SpeedButton_ESrc_D3, &SpeedButton_ESrc_D4})
    b->Set_Enabled(!inputs_taken);
  SpeedButton_ESrc_A2.Set_Enabled(!inputs_taken && Type_Bit1);

  Gen_DC_Shift = std::clamp(Gen_DC_Shift, DC_Shift_Min, DC_Shift_Max);
  ScrollBar_DAC_SHIFT.Set_Params(Gen_DC_Shift, DC_Shift_Min, DC_Shift_Max);

  if (GEN_DC_Mode >= 0 && GEN_DC_Mode <= 3) DC_Mode_Buttons()[GEN_DC_Mode]->Set_Down(true);
  Mod_Type_Buttons()[Gen_Mod_Type >= 0 && Gen_Mod_Type <= 2 ? Gen_Mod_Type : 3]->Set_Down(true);
  Source_Buttons()[Gen_Mod_Src >= 1 && Gen_Mod_Src <= 8 ? Gen_Mod_Src : 0]->Set_Down(true);
  MF_Range_Buttons()[Gen_MF_Mult >= 0 && Gen_MF_Mult <= 3 ? Gen_MF_Mult : MF_Range_Top]->Set_Down(
      true);
  switch (Gen_MF_Shape) {
    case 0: SpeedButton_MF_Sin.Set_Down(true); break;
    case 3: SpeedButton_MF_Rect.Set_Down(true); break;
    case 4: SpeedButton_MF_Trian.Set_Down(true); break;
    case 1: SpeedButton_MF_Up_Trian.Set_Down(true); break;
    case 2: SpeedButton_MF_Dn_Trian.Set_Down(true); break;
    default: break;
  }
  if (Gen_MF_Shape == Shape_Noise) SpeedButton_MF_Noise.Set_Down(true);
  (Gen_DF_Mult ? SpeedButton_Dev_100K : SpeedButton_Dev_10K).Set_Down(true);

  CheckBox_Inv.Set_Checked(Gen_Inv != 0);
  ScrollBar_MF_Fast.Set_Position(Gen_MF_Fast);
  ScrollBar_MF_Slow.Set_Position(Gen_MF_Slow);
  ScrollBar_Mod_Param.Set_Position(Gen_Mod_Param);
  ScrollBar_Gen_Match.Set_Position(Gen_Match);
  ScrollBar_Gen_Load.Set_Position(Gen_Load);
  ComboBox_Gen_Extra.Set_Item_Index(Gen_Extra_Sel);
  CheckBox_Invert.Set_Checked(Gen_Extra_Inv != 0);
  CheckBox_Gen_Sinxx_Corr.Set_State(Gen_Sinxx_Corr == 0   ? ctl::Check_State::Unchecked
                                    : Gen_Sinxx_Corr == 1 ? ctl::Check_State::Grayed
                                                          : ctl::Check_State::Checked);
  CheckBox_Gen_Corr.Set_Checked(Gen_Corr != 0);
  CheckBox_Gen_200MHz.Set_Checked(Gen_200MHz != 0);
  CheckBox_Gen_Test.Set_Checked(Gen_Test != 0);
  SpeedButton_MF_100M.Set_Caption(Gen_200MHz && Debug_Mode ? "200 M" : "100 M");

  Apply_Captions();
  Loading = false;
  Genset_Refresh(*this);
}

void TForm_GeneratorSet::Apply_Captions() {
  Set_Caption(Text("Generator Settings", "Установки генератора"));
  GroupBox_Lev_Shift.Set_Caption(Text("DC Level", "Постоянная составляющая"));
  GroupBox_Gen_Mod.Set_Caption(Text("Modulation", "Модуляция"));
  SpeedButton_FM.Set_Caption(Text("FM", "ЧМ"));
  SpeedButton_PM.Set_Caption(Text("PM", "ФМ"));
  SpeedButton_Sum.Set_Caption(Text("SUM", "СУМ"));
  Label_Mod_Src.Set_Caption(Text("Modulation Signal Source", "Источник модулирующего сигнала"));
  CheckBox_Inv.Set_Caption(Text("Inversion", "Инверсия"));
  SpeedButton_Int_Src.Set_Caption(Text("Int", "Внутр."));
  SpeedButton_Src_Pulse.Set_Caption(Text("Pulse", "Имп."));
  SpeedButton_Src_AWG.Set_Caption(Text("AWG", "ПФ"));
  SpeedButton_MF_Noise.Set_Caption(Text("Noise", "Шум"));
  GroupBox_Gen_Adv.Set_Caption(Text("Advanced Settings", "Дополнительные настройки"));
  Label_Gen_Extra.Set_Caption(Text("Aux Output", "Дополнительный выход"));
  CheckBox_Invert.Set_Caption(Text("Inv.", "Инверсия"));
  SpeedButton_Set_50.Set_Caption(Text("50 Ohm", "50 Ом"));
  CheckBox_Gen_Sinxx_Corr.Set_Caption(Text("Sin(x)/x Correction", "Sin(x)/x коррекция"));
  CheckBox_Gen_Corr.Set_Caption(Text("DAC Correction", "Коррекция ЦАП"));
  CheckBox_Gen_200MHz.Set_Caption(Text("Up to 200 MHz", "До 200 МГц"));
  CheckBox_Gen_Test.Set_Caption(Text("Test", "Отладочный"));
  SpeedButton_Rst_Ph.Set_Caption(Text("Phase Reset", "Сброс фазы"));
  Button_Cancel.Set_Caption(Text("Cancel", "Отмена"));
  SpeedButton_Zero.Set_Hint(Text("DC level 0", "Уровень 0"));
  SpeedButton_Positiv.Set_Hint(Text("Most negative level", "Минимальный уровень"));
  SpeedButton_Zero_DC.Set_Hint(Text("DC level", "Постоянная составляющая"));
  SpeedButton_Negativ.Set_Hint(Text("Most positive level", "Максимальный уровень"));
  SpeedButton_Symmetrical.Set_Hint(Text("Symmetry level", "Уровень симметрии"));
  SpeedButton_MF_Sin.Set_Hint(Text("Sine", "Синус"));
  SpeedButton_MF_Rect.Set_Hint(Text("Square", "Меандр"));
  SpeedButton_MF_Trian.Set_Hint(Text("Triangle", "Треугольник"));
  SpeedButton_MF_Up_Trian.Set_Hint(Text("Ramp up", "Нарастающая пила"));
  SpeedButton_MF_Dn_Trian.Set_Hint(Text("Ramp down", "Спадающая пила"));
}

void Genset_Refresh(TForm_GeneratorSet& g) {
  if (g.Loading) return;
  TMFrm& m = *MFrm;

  // The level the DC setting names depends on how the waveform is placed around it.
  const char* dc_prefix = nullptr;
  switch (GEN_DC_Mode) {
    case 1: dc_prefix = Text("DC Level = ", "Постоянная составляющая = "); break;
    case 2: dc_prefix = Text("Most Positive Level = ", "Максимальный уровень = "); break;
    case 3: dc_prefix = Text("Symmetry Level = ", "Уровень симметрии = "); break;
    default: dc_prefix = Text("Most Negativ Level = ", "Минимальный уровень = "); break;
  }
  g.Label_DC_Mode.Set_Caption(dc_prefix + FVU(Gen_DC_Shift * 1000.0, 1, 7));

  double fm = (Gen_MF_Fast * 1000.0 + Gen_MF_Slow) * std::pow(10.0, Gen_MF_Mult);  // mHz
  if (Gen_MF_Mult == MF_Range_Top && Gen_200MHz && Debug_Mode) fm *= 2;
  const double depth = Gen_Mod_Param * 0.1;                                    // AM, percent
  const double deviation = Gen_Mod_Param * std::pow(10.0, Gen_DF_Mult) * 10;  // FM, Hz
  const double index = Gen_Mod_Param * 0.01;                                  // PM, x 90 degrees
  const double level = Gen_Mod_Param * 0.1;                                   // SUM, percent

  std::string freq = g.SpeedButton_Sum.Down()
                         ? Text("Sum. Sig. Freq. = ", "Частота сум. сигнала = ")
                         : Text("Mod. Sig. Freq. = ", "Частота мод. сигнала = ");
  if (g.SpeedButton_MF_Noise.Down())
    freq += "Noise";
  else
    freq += FVU(fm * 0.001, 2, Gen_MF_Slow == 0 ? Gen_MF_Mult + 4 : Gen_MF_Mult + 1);
  g.Label_ModFreq.Set_Caption(freq);

  // With A1 or A2 as the source the depth is per division of the modulating channel.
  const bool per_div = Channel_Source();
  const std::string suffix = Text(" / Div", " / Дел");
  if (g.SpeedButton_AM.Down())
    g.Label_Mod_Param.Set_Caption(
        Text("K AM = ", "Коэффициент АМ = ") +
        (per_div ? Format_Fixed(0.25 * depth, 3) + "%" + suffix : Format_Fixed(depth, 1) + "%"));
  else if (g.SpeedButton_FM.Down())
    g.Label_Mod_Param.Set_Caption(
        Text("Dev. FM = ", "Девиация ЧМ = ") +
        (per_div ? FVU(0.2 * deviation, 2, -4) + suffix : FVU(deviation, 2, -3)));
  else if (g.SpeedButton_PM.Down())
    g.Label_Mod_Param.Set_Caption(
        Text("Index. PM (x90 Grad.) = ", "Индекс ФМ (x90 Град.) = ") +
        (per_div ? Format_Fixed(0.2 * index, 3) + suffix : Format_Fixed(index, 2)));
  else if (g.SpeedButton_Sum.Down())
    g.Label_Mod_Param.Set_Caption(
        Text("Sum. Level = ", "Уровень сум. сигнала = ") +
        (per_div ? Format_Fixed(0.25 * level, 3) + "%" + suffix : Format_Fixed(level, 1) + "%"));

  g.SpeedButton_Dev_10K.Set_Caption(per_div ? "2 k" : "10 k");
  g.SpeedButton_Dev_100K.Set_Caption(per_div ? "20 k" : "100 k");

  // 0.15625 ns a step of the matching, 0 at 195.
  g.Label_Gen_Match.Set_Caption(Text("Time Matching ", "Сопряжение с каналами ") +
                                FVU((Gen_Match - 195) * 5 * 0.03125, 0, 1));
  g.Label_Gen_Match_.Set_Caption(Int_To_Text(Gen_Match));
  // The load follows R = 50 v / (1000 - v): 500 is 50 ohm, 0 a short, 1000 open.
  const std::string load =
      Gen_Load == Load_Open ? "R = inf" : FVU(Gen_Load * 50.0 / (Load_Open - Gen_Load), 5, -4);
  g.Label_Gen_Load.Set_Caption(Text("External Load ", "Внешняя нагрузка ") + load + "  (" +
                               Format_Fixed(Gen_Load * 0.001, 3) + ")");

  // A program's output has its own levels: the DC-mode choice then does not apply.
  for (ctl::Speed_Button* b : g.DC_Mode_Buttons()) b->Set_Enabled(!m.SpeedButton_AWG.Down());
  const bool internal = g.SpeedButton_Int_Src.Down();
  g.Label_ModFreq.Set_Enabled(internal);
  for (ctl::Speed_Button* b : g.MF_Range_Buttons()) b->Set_Enabled(internal);
  g.SpeedButton_MF_Noise.Set_Enabled(internal);
  // At the two top ranges only the sine can be chosen.
  const bool hi = g.SpeedButton_MF_10M.Down() || g.SpeedButton_MF_100M.Down();
  if (hi) g.SpeedButton_MF_Sin.Set_Down(true);
  const bool shaped = internal && !g.SpeedButton_MF_Noise.Down();
  g.SpeedButton_MF_Sin.Set_Enabled(shaped);
  g.ScrollBar_MF_Fast.Set_Enabled(shaped);
  g.ScrollBar_MF_Slow.Set_Enabled(shaped);
  for (ctl::Speed_Button* b : {&g.SpeedButton_MF_Rect, &g.SpeedButton_MF_Trian,
                               &g.SpeedButton_MF_Up_Trian, &g.SpeedButton_MF_Dn_Trian})
    b->Set_Enabled(shaped && !hi);
  g.SpeedButton_Dev_10K.Set_Enabled(g.SpeedButton_FM.Down());
  g.SpeedButton_Dev_100K.Set_Enabled(g.SpeedButton_FM.Down());

  if (g.SpeedButton_MF_Sin.Down()) Gen_MF_Shape = 0;
  else if (g.SpeedButton_MF_Rect.Down()) Gen_MF_Shape = 3;
  else if (g.SpeedButton_MF_Trian.Down()) Gen_MF_Shape = 4;
  else if (g.SpeedButton_MF_Up_Trian.Down()) Gen_MF_Shape = 1;
  else if (g.SpeedButton_MF_Dn_Trian.Down()) Gen_MF_Shape = 2;
  if (g.SpeedButton_MF_Noise.Down()) Gen_MF_Shape = Shape_Noise;
}
