#include "main_window/dialogs/dinput.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "acquisition/controls_to_settings.h"
#include "acquisition/services.h"
#include "platform/int_convert.h"
#include "platform/numbers.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_DInput* Form_DInput = nullptr;

namespace {

constexpr int32_t Edit_Window_Color = 0xFFFFFF;
constexpr int32_t Edit_Invalid_Color = 0xFF00FF;
constexpr int Max_Chars = 12;

enum : int32_t { Mode_Freq = 0, Mode_Start = 1, Mode_Stop = 2, Mode_mVpp = 3, Mode_dBm = 4,
                 Mode_mVrms = 5 };

const char* Text(const char* en, const char* ru) { return Lang_Russian ? ru : en; }

bool Is_Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int Char_Count(const std::string& s) {
  return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return !Is_Continuation(c); }));
}

std::string Without_Blanks(std::string s) {
  std::erase(s, ' ');
  return s;
}

void Set_Text_And_Caret(TForm_DInput& f, const std::string& text, int caret, int length = 0) {
  f.Edit_Param.Set_Text(text);
  f.Edit_Param.Set_Selection(caret, length);
}

}  // namespace

std::array<ctl::Speed_Button*, 10> TForm_DInput::Digit_Buttons() {
  return {&SpeedButton_k0, &SpeedButton_k1, &SpeedButton_k2, &SpeedButton_k3, &SpeedButton_k4,
          &SpeedButton_k5, &SpeedButton_k6, &SpeedButton_k7, &SpeedButton_k8, &SpeedButton_k9};
}

TForm_DInput::TForm_DInput() : ctl::Form("Form_DInput") {
  Set_Caption("Parameter Input");
  Set_Client_Size(252, 196);
  const auto place = [this](ctl::Control& c, int left, int top, int width, int height,
                            const char* caption) {
    ctl::Place(c, *this, left, top, width, height);
    c.Set_Caption(caption);
  };
  place(Label_Param, 10, 8, 232, 15, "Frequency");
  place(Edit_Param, 10, 26, 232, 22, "");
  Edit_Param.Max_Length = Max_Chars;
  Edit_Param.On_Change = [this] { Edit_ParamChange(); };

  // The keys as on a calculator: 7 8 9 on top, 0 at the bottom with the point and the sign.
  constexpr int Key_W = 34, Key_H = 30, Gap = 2, Left = 10, Top = 56;
  const auto digits = Digit_Buttons();
  static constexpr const char* names[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  for (int d = 1; d <= 9; ++d) {
    const int row = 2 - (d - 1) / 3, col = (d - 1) % 3;
    place(*digits[d], Left + col * (Key_W + Gap), Top + row * (Key_H + Gap), Key_W, Key_H,
          names[d]);
  }
  const int bottom = Top + 3 * (Key_H + Gap);
  place(*digits[0], Left, bottom, Key_W, Key_H, "0");
  place(SpeedButton_kpnt, Left + Key_W + Gap, bottom, Key_W, Key_H, ".");
  place(SpeedButton_km, Left + 2 * (Key_W + Gap), bottom, Key_W, Key_H, "+/-");
  place(SpeedButton_kdel, Left + 3 * (Key_W + Gap), Top, Key_W, Key_H, "<");
  for (int d = 0; d <= 9; ++d)
    digits[d]->On_Click = [this, d] { DInput_Insert_Text(*this, names[d]); };
  SpeedButton_kpnt.On_Click = [this] {
    DInput_Insert_Text(*this, Decimal_Separator() == ',' ? "," : ".");
  };
  SpeedButton_km.On_Click = [this] { DInput_Toggle_Sign(*this); };
  SpeedButton_kdel.On_Click = [this] { DInput_Backspace(*this); };

  constexpr int Unit_X = 160, Unit_W = 82;
  place(Button_Hz_mV, Unit_X, Top, Unit_W, Key_H, "Hz");
  place(Button_kHz_V, Unit_X, Top + Key_H + Gap, Unit_W, Key_H, "kHz");
  place(Button_MHz, Unit_X, Top + 2 * (Key_H + Gap), Unit_W, Key_H, "MHz");
  place(Button_Cancel, Unit_X, bottom, Unit_W, Key_H, "Cancel");
  Button_Hz_mV.Is_Default = true;
  Button_Cancel.Is_Cancel = true;
  Button_Cancel.Modal_Result = ctl::mrCancel;
  Button_Hz_mV.On_Click = [this] { DInput_Commit(*this, 1); };
  Button_kHz_V.On_Click = [this] { DInput_Commit(*this, 1000); };
  Button_MHz.On_Click = [this] { DInput_Commit(*this, 1000000); };
  On_Show = [this] { FormShow(); };
}

void TForm_DInput::FormShow() {
  Set_Caption(Text("Parameter Input", "Ввод параметра"));
  Button_Cancel.Set_Caption(Text("Cancel", "Отмена"));
  SpeedButton_kpnt.Set_Caption(Decimal_Separator() == ',' ? "," : ".");
  if (Mode < Mode_Freq || Mode > Mode_mVrms) return;

  struct Look {
    const char* en;
    const char* ru;
    const char* units[3];  // nullptr: the button is hidden
  };
  static constexpr Look looks[] = {
      {"Frequency", "Частота", {"Hz", "kHz", "MHz"}},
      {"Start Frequency", "Начальная частота", {"Hz", "kHz", "MHz"}},
      {"Stop Frequency", "Конечная частота", {"Hz", "kHz", "MHz"}},
      {"Level", "Уровень", {"mVpp", "Vpp", nullptr}},
      {"Level", "Уровень", {"dBm", nullptr, nullptr}},
      {"Level", "Уровень", {"mVrms", "Vrms", nullptr}},
  };
  const Look& look = looks[Mode];
  Label_Param.Set_Caption(Text(look.en, look.ru));
  ctl::Button* units[] = {&Button_Hz_mV, &Button_kHz_V, &Button_MHz};
  for (int i = 0; i < 3; ++i) {
    units[i]->Set_Visible(look.units[i] != nullptr);
    if (look.units[i]) units[i]->Set_Caption(look.units[i]);
  }

  DInput_Start_Freq = static_cast<double>(Gen_Freq) * 0.001;
  DInput_Stop_Freq = static_cast<double>(Gen_Freq + Gen_Sweep_Span) * 0.001;
  // The level as the panel shows it; dBm is always the power into a 50 ohm load, half the
  // open-circuit voltage.
  const Gen_Level_Divisors d = Gen_Level_Divisors_Of(*MFrm);
  DInput_Level = static_cast<double>(Gen_Ampl_mVpp) / (d.k1 * d.k2);
  const int decimals = d.k1 * d.k2 > 1 ? 1 : 0;
  const double vrms = 0.001 * DInput_Level / (2 * std::numbers::sqrt2);
  const double vrms_50 = 0.001 * Gen_Ampl_mVpp / (2 * std::numbers::sqrt2) / (2 * d.k1);

  Set_Thousands_Separator(' ');
  std::string text;
  switch (Mode) {
    case Mode_Freq: text = Format_Number(DInput_Start_Freq, 15, std::max(0, 3 - Gen_FMult)); break;
    case Mode_Start: text = Format_Number(DInput_Start_Freq, 15, 0); break;
    case Mode_Stop: text = Format_Number(DInput_Stop_Freq, 15, 0); break;
    case Mode_mVpp: text = Format_Number(DInput_Level, 15, decimals); break;
    case Mode_dBm:
      text = Gen_Ampl_mVpp != 0 ? Format_Fixed(10 * std::log10(vrms_50 * vrms_50 * 0.02) + 30, 3) : "-";
      break;
    default: text = Format_Number(1000 * vrms, 15, 1); break;
  }
  Edit_Param.Set_Text(text);
  Edit_ParamChange();
  Edit_Param.Set_Focus();
  Edit_Param.Select_All();
}

void TForm_DInput::Edit_ParamChange() {
  const std::string& text = Edit_Param.Text();
  double value = 0;
  const bool valid = text == "-" || Parse_Float(Without_Blanks(text), value);
  Edit_Param.Set_Color(valid ? Edit_Window_Color : Edit_Invalid_Color);
}

void DInput_Insert_Text(TForm_DInput& f, const std::string& text) {
  const std::string& old = f.Edit_Param.Text();
  const size_t start = static_cast<size_t>(f.Edit_Param.Sel_Start());
  const size_t length = static_cast<size_t>(f.Edit_Param.Sel_Length());
  std::string insert = text;
  if (f.Edit_Param.Max_Length > 0) {
    // As the user types: no more than the limit (what is already beyond it stays).
    const int room = std::max(0, f.Edit_Param.Max_Length - Char_Count(old) +
                                     Char_Count(old.substr(start, length)));
    while (Char_Count(insert) > room) {
      insert.pop_back();
      while (!insert.empty() && Is_Continuation(insert.back())) insert.pop_back();
    }
  }
  const std::string now = old.substr(0, start) + insert + old.substr(start + length);
  Set_Text_And_Caret(f, now, static_cast<int>(start + insert.size()));
}

void DInput_Backspace(TForm_DInput& f) {
  std::string text = f.Edit_Param.Text();
  size_t start = static_cast<size_t>(f.Edit_Param.Sel_Start());
  size_t length = static_cast<size_t>(f.Edit_Param.Sel_Length());
  if (length == 0) {
    if (start == 0) return;
    size_t from = start - 1;
    while (from > 0 && Is_Continuation(text[from])) --from;
    length = start - from;
    start = from;
  }
  text.erase(start, length);
  Set_Text_And_Caret(f, text, static_cast<int>(start));
}

void DInput_Toggle_Sign(TForm_DInput& f) {
  const std::string& text = f.Edit_Param.Text();
  const int start = f.Edit_Param.Sel_Start(), length = f.Edit_Param.Sel_Length();
  if (length == static_cast<int>(text.size())) {
    Set_Text_And_Caret(f, "-", 1);
  } else if (!text.empty() && text[0] == '-') {
    Set_Text_And_Caret(f, text.substr(1), std::max(0, start - 1), length);
  } else {
    Set_Text_And_Caret(f, "-" + text, start + 1, length);
  }
}

void DInput_Commit(TForm_DInput& f, double multiplier) {
  double value = 0;
  if (!Parse_Float(Without_Blanks(f.Edit_Param.Text()), value)) {
    f.Set_Modal_Result(ctl::mrCancel);
    return;
  }
  DInput_Store(f.Mode, value * multiplier);
  Apply_Settings(*MFrm);
  f.Set_Modal_Result(ctl::mrOk);
}

