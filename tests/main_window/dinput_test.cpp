// The numeric keypad: what it shows for each mode, its keys, and the values it stores for each
// unit, with the frequency range it chooses and the level conversions (mVpp, dBm into 50 ohm,
// mVrms).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "acquisition/controls_to_settings.h"
#include "display/services.h"
#include "generator_fixture.h"
#include "main_window/dialogs/dinput.h"
#include "main_window/panel/generator_panel.h"
#include "platform/numbers.h"

namespace {

class Keypad : public Generator_Window {
 protected:
  void TearDown() override {
    Set_Decimal_Separator('.');
    Set_Thousands_Separator(0);  // the keypad set it for the rest of the run
    Generator_Window::TearDown();
  }
  TForm_DInput& k() { return *Form_DInput; }

  // Shows the keypad in `mode`; `user` acts while it is shown. Returns the modal result.
  int Show(int32_t mode, std::function<void()> user = {}) {
    k().Mode = mode;
    int result = -1;
    ui.Expect_Modal("Form_DInput", [&] {
      if (user) user();
      result = k().Modal_Result();
    });
    Show_DInput(*f);
    return result;
  }
  // Types `text` over what the keypad shows and presses unit button `unit` (0, 1, 2).
  int Enter(int32_t mode, const std::string& text, int unit) {
    return Show(mode, [&] {
      k().Edit_Param.User_Type(text);
      ctl::Button* units[] = {&k().Button_Hz_mV, &k().Button_kHz_V, &k().Button_MHz};
      EXPECT_TRUE(units[unit]->Reachable()) << units[unit]->Caption() << " in mode " << mode;
      units[unit]->User_Click();
    });
  }
  int Range_Down() const {
    const auto ranges = f->Range_Buttons();
    for (size_t i = 0; i < ranges.size(); ++i)
      if (ranges[i]->Down()) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(Keypad, FrequenciesChooseTheirRange) {
  struct Case {
    const char* text;
    int unit;
    char separator;
    int32_t ext_mult;
    bool top_doubled;  // "Up to 200 MHz" in debug mode
    int range;
    int32_t fast, slow;
  };
  const Case cases[] = {
      {"1 234,5", 0, ',', 1, false, 0, 1234, 500},  // blanks are thousands separators
      {"1234.5", 0, '.', 1, false, 0, 1234, 500},
      {"9999.9996", 0, '.', 1, false, 0, 9999, 1000},
      {"10", 1, '.', 1, false, 1, 1000, 0},
      {"99.99999", 1, '.', 1, false, 1, 9999, 999},
      {"250", 1, '.', 1, false, 2, 2500, 0},
      {"3.3", 2, '.', 1, false, 3, 3300, 0},
      {"25", 2, '.', 1, false, 4, 2500, 0},
      {"25", 2, '.', 2, false, 4, 1250, 0},  // the external multiplier's share is taken off
      {"150", 2, '.', 1, true, 4, 7500, 0},
      {"5000", 2, '.', 1, false, 4, 10000, 0},  // beyond the top: the top
      {"-5", 1, '.', 1, false, 0, 0, 0},        // no negative frequency
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Set_Decimal_Separator(c.separator);
    Ext_F_Mult = c.ext_mult;
    Gen_200MHz = Debug_Mode = c.top_doubled;
    Settings_Changed = 0;
    EXPECT_EQ(Enter(0, c.text, c.unit), ctl::mrOk);
    EXPECT_EQ(Gen_FMult, c.range);
    EXPECT_EQ(Range_Down(), c.range);
    EXPECT_EQ(Gen_FFast, c.fast);
    EXPECT_EQ(Gen_FSlow, c.slow);
    EXPECT_EQ(Settings_Changed, 1);
  }
  // What was stored is what the instrument is told: 1234.5 Hz.
  Set_Decimal_Separator('.');
  Ext_F_Mult = 1;
  Gen_200MHz = Debug_Mode = 0;
  Enter(0, "1.2345", 1);
  EXPECT_EQ(Gen_Freq, 1234500);
  EXPECT_EQ(Device_Register_Image.Get(Reg_DDS_Start), 868702147u);  // 1234.5 x 2^48 / 4e8
}

TEST_F(Keypad, SweepEndsMoveEachOther) {
  f->SpeedButton_Sweep.Set_Down(true);
  Gen_FMult = 1;
  Gen_FStart = 1000;  // 10 kHz
  Gen_FSweep = 5000;  // 50 kHz
  Apply_Settings(*f);
  struct Case {
    int32_t mode;
    const char* text;
    int unit;
    int range;
    int32_t start, stop;
  };
  const Case cases[] = {
      {1, "20", 1, 1, 2000, 5000},     // a start below the stop: the stop stays
      {1, "200", 1, 2, 2000, 2000},    // above it: the stop follows
      {2, "1", 2, 3, 200, 1000},       // the range follows the stop
      {2, "5", 1, 0, 5000, 5000},      // a stop below the start takes the start down
      {2, "120", 2, 4, 1, 10000},  // the top of the top range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Enter(c.mode, c.text, c.unit), ctl::mrOk);
    EXPECT_EQ(Gen_FMult, c.range);
    EXPECT_EQ(Range_Down(), c.range);
    EXPECT_EQ(Gen_FStart, c.start);
    EXPECT_EQ(Gen_FSweep, c.stop);
  }
}

TEST_F(Keypad, LevelsInEveryUnit) {
  struct Case {
    int32_t mode;
    const char* text;
    int unit;
    bool am, into_50;
    int32_t ampl;
  };
  const Case cases[] = {
      {3, "1500", 0, false, false, 1500},
      {3, "2.5", 1, false, false, 2500},
      {3, "1500", 0, true, false, 3000},   // AM: the carrier has half the swing
      {3, "3000", 0, true, false, 4000},   // at most the output's range
      {3, "1000", 0, false, true, 2000},   // across 50 ohm: half the open-circuit level
      {3, "-7", 0, false, false, 0},
      {4, "0", 0, false, false, 1265},     // 0 dBm into 50 ohm: 632.5 mVpp there
      {4, "-20", 0, false, false, 126},
      {4, "0", 0, false, true, 1265},      // dBm is always into 50 ohm
      {4, "0", 0, true, false, 2530},
      {4, "70", 0, false, false, 4000},    // beyond any output: the top
      {5, "707.1", 0, false, false, 2000},  // the sine's rms
      {5, "0.5", 1, false, false, 1414},
      {5, "250", 0, false, true, 1414},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in mode " + std::to_string(c.mode));
    f->SpeedButton_Mod.Set_Down(c.am);
    Gen_Mod_Type = 0;
    Gen_Lev_50 = c.into_50;
    EXPECT_EQ(Enter(c.mode, c.text, c.unit), ctl::mrOk);
    EXPECT_EQ(Gen_Ampl, c.ampl);
  }
  // What the instrument is told.
  f->SpeedButton_Mod.Set_Down(false);
  Gen_Lev_50 = 0;
  Enter(3, "1234", 0);
  EXPECT_EQ(Device_Register_Image.Get(Reg_Gen_Ampl_mV), 1234u);
}

TEST_F(Keypad, WhatItShowsForEachMode) {
  struct Case {
    int32_t mode;
    std::function<void()> setup;
    const char* label;
    const char* text;
    const char* units[3];  // nullptr: hidden
  };
  const Case cases[] = {
      {0, [] {}, "Frequency", "1 000.00", {"Hz", "kHz", "MHz"}},
      {0, [] { Gen_FMult = 3; Gen_FFast = 2500; Gen_FSlow = 125; }, "Frequency", "2 500 125",
       {"Hz", "kHz", "MHz"}},
      {2, [this] { f->SpeedButton_Sweep.Set_Down(true); }, "Stop Frequency", "100 000",
       {"Hz", "kHz", "MHz"}},
      {1, [this] { f->SpeedButton_Sweep.Set_Down(true); }, "Start Frequency", "10 000",
       {"Hz", "kHz", "MHz"}},
      {3, [] {}, "Level", "2 000", {"mVpp", "Vpp", nullptr}},
      {3, [this] { f->SpeedButton_Mod.Set_Down(true); }, "Level", "1 000.0", {"mVpp", "Vpp", nullptr}},
      {3, [] { Gen_Lev_50 = 1; }, "Level", "1 000.0", {"mVpp", "Vpp", nullptr}},
      {4, [] {}, "Level", "3.979", {"dBm", nullptr, nullptr}},
      {4, [] { Gen_Lev_50 = 1; }, "Level", "3.979", {"dBm", nullptr, nullptr}},
      {4, [] { Gen_Ampl = 0; }, "Level", "-", {"dBm", nullptr, nullptr}},
      {5, [] {}, "Level", "707.1", {"mVrms", "Vrms", nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Set_Settings_Defaults();
    f->SpeedButton_Sweep.Set_Down(false);
    f->SpeedButton_Mod.Set_Down(false);
    c.setup();
    Apply_Settings(*f);
    Show(c.mode, [&] {
      EXPECT_EQ(k().Label_Param.Caption(), c.label);
      EXPECT_EQ(k().Edit_Param.Text(), c.text);
      EXPECT_EQ(k().Edit_Param.Color(), 0xFFFFFF);
      EXPECT_EQ(k().Edit_Param.Sel_Length(), static_cast<int>(k().Edit_Param.Text().size()))
          << "all selected, so that typing replaces it";
      EXPECT_EQ(k().Active_Control, &k().Edit_Param);
      ctl::Button* units[] = {&k().Button_Hz_mV, &k().Button_kHz_V, &k().Button_MHz};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(units[i]->Visible(), c.units[i] != nullptr) << i;
        if (c.units[i]) {
          EXPECT_EQ(units[i]->Caption(), c.units[i]);
        }
      }
    });
  }
  Lang_Russian = 1;
  Show(2, [&] {
    EXPECT_EQ(k().Caption(), "Ввод параметра");
    EXPECT_EQ(k().Label_Param.Caption(), "Конечная частота");
    EXPECT_EQ(k().Button_Cancel.Caption(), "Отмена");
  });
}

TEST_F(Keypad, ATypedLevelComesBackAsTyped) {
  f->SpeedButton_Mod.Set_Down(true);
  Gen_Mod_Type = 3;  // SUM: the carrier has half the swing, as with AM
  Apply_Settings(*f);
  Enter(3, "1234.5", 0);
  EXPECT_EQ(Gen_Ampl, 2469);
  Show(3, [&] { EXPECT_EQ(k().Edit_Param.Text(), "1 234.5"); });
  // The dBm field shows "-" at no amplitude; typing a number then stores it.
  Gen_Ampl = 0;
  Apply_Settings(*f);
  f->SpeedButton_Mod.Set_Down(false);
  Show(4, [&] {
    EXPECT_EQ(k().Edit_Param.Text(), "-");
    DInput_Insert_Text(k(), "3");
    k().Button_Hz_mV.User_Click();
  });
  EXPECT_EQ(Gen_Ampl, 1787);
}

// A level label's value in volts ("1.0000 V", "353.6 mVrms"); not a number for anything else.
double Label_Volts(const std::string& text) {
  size_t used = 0;
  const double x = std::stod(text, &used);
  const std::string unit = text.substr(used, text.find('V', used) - used);
  if (unit == " ") return x;
  if (unit == " m") return x * 1e-3;
  if (unit == " u") return x * 1e-6;
  return std::nan("");
}

// The panel's amplitude, its rms label and the keypad's rms field show one level, whatever
// divides the open-circuit amplitude (the carrier of AM or SUM, a 50 ohm load), and a level
// typed in the keypad comes back on the label.
TEST_F(Keypad, TheLevelLabelsAndTheKeypadShowOneLevel) {
  struct Case {
    const char* name;
    bool into_50;
    int32_t mod_type;  // -1: no modulation
  };
  const Case cases[] = {{"open", false, -1}, {"open, AM", false, 0}, {"open, SUM", false, 3},
                        {"50 ohm", true, -1}, {"50 ohm, AM", true, 0}, {"50 ohm, SUM", true, 3},
                        {"open, FM", false, 1}, {"50 ohm, PM", true, 2}};  // FM and PM keep the swing
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->SpeedButton_Mod.Set_Down(c.mod_type >= 0);
    Gen_Mod_Type = std::max(c.mod_type, 0);
    Gen_Lev_50 = c.into_50;
    Gen_Lev_dBm = 0;
    Gen_Ampl = 2000;
    Apply_Settings(*f);
    Update_Gen_Labels(*f);
    const double vpp = Label_Volts(f->Label_V.Caption()), rms = Label_Volts(f->Label_Vrms.Caption());
    const int divisor = (c.mod_type == 0 || c.mod_type == 3 ? 2 : 1) * (c.into_50 ? 2 : 1);
    EXPECT_NEAR(vpp, 2.0 / divisor, 1e-6) << f->Label_V.Caption();
    EXPECT_NEAR(rms, vpp / (2 * std::sqrt(2.0)), 0.05e-3) << f->Label_Vrms.Caption();
    Show(Keypad_mVrms, [&] { EXPECT_NEAR(std::stod(k().Edit_Param.Text()), rms * 1e3, 0.05) << k().Edit_Param.Text(); });

    EXPECT_EQ(Enter(Keypad_mVrms, "212.1", 0), ctl::mrOk);
    Update_Gen_Labels(*f);
    EXPECT_EQ(f->Label_Vrms.Caption(), "212.1 mVrms");
    Show(Keypad_mVrms, [&] { EXPECT_EQ(k().Edit_Param.Text(), "212.1"); });
  }
}

TEST_F(Keypad, TextThatDoesNotConvertIsACancel) {
  const int32_t fast = Gen_FFast, ampl = Gen_Ampl;
  for (const char* text : {"1.2.3", "", "-", "12a"}) {
    SCOPED_TRACE(text);
    Settings_Changed = 0;
    EXPECT_EQ(Enter(0, text, 1), ctl::mrCancel);
    EXPECT_EQ(Enter(3, text, 0), ctl::mrCancel);
    EXPECT_EQ(Gen_FFast, fast);
    EXPECT_EQ(Gen_Ampl, ampl);
    EXPECT_EQ(Settings_Changed, 0);
  }
}

TEST_F(Keypad, KeysEditAtTheCaret) {
  struct Case {
    const char* before;
    int start, length;  // the selection (a caret when the length is 0)
    std::function<void(TForm_DInput&)> key;
    const char* after;
    int caret, selected;
  };
  const auto digit = [](int d) { return [d](TForm_DInput& f) { f.Digit_Buttons()[d]->User_Click(); }; };
  const auto del = [](TForm_DInput& f) { f.SpeedButton_kdel.User_Click(); };
  const auto sign = [](TForm_DInput& f) { f.SpeedButton_km.User_Click(); };
  const auto point = [](TForm_DInput& f) { f.SpeedButton_kpnt.User_Click(); };
  const Case cases[] = {
      {"125", 3, 0, digit(7), "1257", 4, 0},
      {"125", 1, 0, digit(7), "1725", 2, 0},
      {"125", 0, 3, digit(9), "9", 1, 0},          // the selection is replaced
      {"125", 1, 1, point, "1.5", 2, 0},
      {"123456789012", 12, 0, digit(3), "123456789012", 12, 0},  // at most 12 characters
      {"123456789012", 2, 3, digit(3), "1236789012", 3, 0},
      {"125", 3, 0, del, "12", 2, 0},
      {"125", 0, 0, del, "125", 0, 0},              // nothing before the caret
      {"125", 1, 2, del, "1", 1, 0},
      {"125", 3, 0, sign, "-125", 4, 0},
      {"-125", 3, 0, sign, "125", 2, 0},
      {"-125", 0, 0, sign, "125", 0, 0},
      {"125", 1, 1, sign, "-125", 2, 1},            // the selection keeps its length
      {"125", 0, 3, sign, "-", 1, 0},               // all selected: a fresh negative number
      {"", 0, 0, sign, "-", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Show(0, [&] {
      k().Edit_Param.Set_Text(c.before);
      k().Edit_Param.Set_Selection(c.start, c.length);
      c.key(k());
      EXPECT_EQ(k().Edit_Param.Text(), c.after);
      EXPECT_EQ(k().Edit_Param.Sel_Start(), c.caret);
      EXPECT_EQ(k().Edit_Param.Sel_Length(), c.selected);
    });
  }
  Set_Decimal_Separator(',');
  Show(0, [&] {
    k().Edit_Param.Set_Text("1");
    k().SpeedButton_kpnt.User_Click();
    EXPECT_EQ(k().Edit_Param.Text(), "1,");
  });
}

TEST_F(Keypad, TextThatDoesNotConvertShowsMagenta) {
  Show(0, [&] {
    for (const auto& [text, color] : std::initializer_list<std::pair<const char*, int32_t>>{
             {"12 345.5", 0xFFFFFF}, {"-", 0xFFFFFF}, {"1e3", 0xFFFFFF}, {"1.2.3", 0xFF00FF},
             {"", 0xFF00FF}, {"12,5", 0xFF00FF}, {"x", 0xFF00FF}}) {
      k().Edit_Param.User_Type(text);
      EXPECT_EQ(k().Edit_Param.Color(), color) << text;
    }
  });
}

}  // namespace
