// Stage 4: the analog channels. Input range and digital gain from the V/div buttons, offset
// DACs and zero positions, front-end and option bits, the A2 generator compensation, probe
// factors with the V/div captions, and the trigger levels kept at their voltage when a range
// changed.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "acquisition/clbr.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/controls_to_settings_stages.h"
#include "platform/format_value.h"
#include "platform/int_convert.h"
#include "platform/numbers.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// One V/div step: its sensitivity, the input range and digital gain codes, and the gain code
// of the reduced A1 input (whose range code is always Mini_Range).
struct Range_Row {
  double uV;
  uint8_t range, gain, mini_gain;
};
constexpr uint8_t Mini_Range = 7;
// In the order of the buttons, 2 V first; the last row (0.5 mV) also applies with none down.
constexpr std::array<Range_Row, 12> Range_Table = {{
    {2000000, 15, 0, 8}, {1000000, 14, 0, 8}, {500000, 9, 0, 8}, {200000, 10, 0, 8},
    {100000, 7, 0, 8},   {50000, 6, 0, 9},    {20000, 3, 0, 12}, {10000, 2, 0, 13},
    {5000, 2, 9, 15},    {2000, 2, 12, 15},   {1000, 2, 13, 15}, {500, 2, 15, 15},
}};

// Captions of the V/div buttons behind the fixed probes, per button (2 V first) and per factor.
constexpr int Fixed_Probe_Count = 5;
constexpr std::array<double, Fixed_Probe_Count> Fixed_Probe_Factor = {100, 20, 10, 0.1, 1};
constexpr std::array<const char*, Fixed_Probe_Count> Fixed_Probe_Tag = {"x100", "x20", "x10",
                                                                         "x0.1", ""};
constexpr std::array<std::array<const char*, Fixed_Probe_Count>, 12> Fixed_Probe_Captions = {{
    {"200 V", "40 V", "20 V", "0.2 V", "2 V"},
    {"100 V", "20 V", "10 V", "0.1 V", "1 V"},
    {"50 V", "10 V", "5 V", "50 mV", "0.5 V"},
    {"20 V", "4 V", "2 V", "20 mV", "0.2 V"},
    {"10 V", "2 V", "1 V", "10 mV", "0.1 V"},
    {"5 V", "1 V", "0.5 V", "5 mV", "50 mV"},
    {"2 V", "0.4 V", "0.2 V", "2 mV", "20 mV"},
    {"1 V", "0.2 V", "0.1 V", "1 mV", "10 mV"},
    {"0.5 V", "0.1 V", "50 mV", "0.5 mV", "5 mV"},
    {"0.2 V", "40 mV", "20 mV", "0.2 mV", "2 mV"},
    {"0.1 V", "20 mV", "10 mV", "0.1 mV", "1 mV"},
    {"50 mV", "10 mV", "5 mV", "50 uV", "0.5 mV"},
}};

// User probe attenuations are set in 0.1 dB within +-60 dB.
constexpr int32_t Probe_Att_Limit = 600;

template <size_t N>
int Down_Index(const std::array<ctl::Speed_Button*, N>& buttons) {
  for (size_t i = 0; i < N; ++i)
    if (buttons[i]->Down()) return static_cast<int>(i);
  return static_cast<int>(N) - 1;
}

// A ratio with 2 decimals below 10, 1 below 100, else none.
std::string Ratio_Text(double v) { return Format_Fixed(v, v < 10 ? 2 : v < 100 ? 1 : 0); }

// Sets the probe factor of a channel, the captions of its V/div buttons and of its caption
// button; returns the factor.
double Apply_Probe(const std::array<ctl::Menu_Item*, 7>& items,
                   const std::array<ctl::Speed_Button*, 12>& buttons, ctl::Speed_Button& caption,
                   const char* name) {
  ctl::Menu_Item& probe_1 = *items[5];
  ctl::Menu_Item& probe_2 = *items[6];
  if (probe_1.Checked() || probe_2.Checked()) {
    const int32_t att = std::clamp(probe_2.Checked() ? Probe_2_Att : Probe_1_Att,
                                   -Probe_Att_Limit, Probe_Att_Limit);
    const double f = std::pow(10.0, 0.05 * (att * 0.1));
    for (size_t i = 0; i < buttons.size(); ++i)
      buttons[i]->Set_Caption(Format_Value_Unit(Range_Table[i].uV * f, 1, -3, Low_V_Div != 0));
    caption.Set_Caption(std::string(name) +
                        (f >= 1 ? "  (x" + Ratio_Text(f) : "  (G " + Ratio_Text(1 / f)) + ")");
    return f;
  }
  // x100, x20, x10, x0.1, else x1: items 4, 3, 2, 0.
  constexpr std::array<int, Fixed_Probe_Count - 1> item_of = {4, 3, 2, 0};
  int column = Fixed_Probe_Count - 1;
  for (int c = 0; c < Fixed_Probe_Count - 1; ++c)
    if (items[item_of[c]]->Checked()) {
      column = c;
      break;
    }
  for (size_t i = 0; i < buttons.size(); ++i)
    buttons[i]->Set_Caption(Fixed_Probe_Captions[i][column]);
  if (column == Fixed_Probe_Count - 1)
    caption.Set_Caption(std::string(name) + (Lang_Russian ? " В/Дел " : " V/Div "));
  else
    caption.Set_Caption(std::string(name) + "  (" + Fixed_Probe_Tag[column] + ")");
  return Fixed_Probe_Factor[column];
}

// Keeps a trigger level at its voltage across a change of sensitivity: the level moves about
// the channel's zero by old / new. Without a usable old sensitivity it stays where it is.
void Rescale_Level(double& level, int32_t zero, double ratio) {
  level = zero + (level - zero) * ratio;
}

bool Usable_Sensitivity(double uV) { return std::isfinite(uV) && uV > 0; }

int64_t Zero_Position(int32_t zero) { return std::clamp<int32_t>(zero / 16, 0, 4095); }

}  // namespace

double Volts_Div_Button_uV(int i) {
  return i >= 0 && i < static_cast<int>(Range_Table.size()) ? Range_Table[static_cast<size_t>(i)].uV : 0;
}

void Stage_Vertical(TMFrm& f, const Pass_State&) {
  Register_Image& r = Device_Register_Image;
  const double old_a1 = A1_Sens_uV, old_a2 = A2_Sens_uV;

  const Range_Row& row1 = Range_Table[Down_Index(f.Volts_Div_Buttons_A1())];
  const Range_Row& row2 = Range_Table[Down_Index(f.Volts_Div_Buttons_A2())];
  const uint8_t range1 = Type_Mini ? Mini_Range : row1.range;
  const uint8_t gain1 = Type_Mini ? row1.mini_gain : row1.gain;
  const uint8_t range2 = row2.range, gain2 = row2.gain;
  A1_Sens_uV = row1.uV;
  A2_Sens_uV = row2.uV;
  r.Set(Reg_A1_Range, range1);
  r.Set(Reg_A2_Range, range2);
  r.Set(Reg_Options, 0);

  // The generator's share in A2 when it feeds A2 through its load, in A2's sample scale; the
  // coarse scale takes what the fine one cannot hold in 17 bits.
  constexpr int64_t comp_max = 131071;
  const double comp = Gen_Load * 0.001 * 500000 / A2_Sens_uV * 1.024;
  int64_t w = Round_To_Int(comp * 4096);
  if (w > comp_max) {
    w = Round_To_Int(comp * 64);
    r.Set_Bit(Reg_Options, 4, true);
  }
  w = std::clamp<int64_t>(w, 0, comp_max);
  r.Set_Bit(Reg_Options, 3, (w >> 16) & 1);
  r.Set(Reg_A2_Gen_Comp, w & 0xFFFF);

  // The converters clamp their codes to the DAC's range.
  r.Set(Reg_A1_Offset_DAC, Zero_Level_To_DAC_A1(NA_AA_Mode ? 32768 : A1_Zero, range1, gain1));
  r.Set(Reg_A2_Offset_DAC, Zero_Level_To_DAC_A2(A2_Zero, range2, gain2));
  r.Set(Reg_A1_Zero_Pos, NA_AA_Mode ? 2048 : Zero_Position(A1_Zero));
  r.Set(Reg_A2_Zero_Pos, Zero_Position(A2_Zero));

  uint8_t atten1 = gain1;
  const bool bw1 = f.SpeedButton_BW_A1.Down();
  if (!(NA_AA_Mode && !Debug_Mode)) {
    if (bw1 && Analog_BW_Flt) atten1 |= 0x20;
    if (bw1 && Digital_BW_Flt) atten1 |= 0x40;
  }
  if (!NA_AA_Mode && !f.SpeedButton_AC_A1.Down()) atten1 |= 0x10;
  r.Set(Reg_A1_Atten, atten1);

  uint8_t atten2 = gain2;
  const bool bw2 = f.SpeedButton_BW_A2.Down();
  if (!f.SpeedButton_AC_A2.Down()) atten2 |= 0x10;
  if (bw2 && Analog_BW_Flt) atten2 |= 0x20;
  if (bw2 && Digital_BW_Flt) atten2 |= 0x40;
  if (f.Menu_CH_GEN.Checked()) atten2 |= 0x80;
  r.Set(Reg_A2_Atten, atten2);

  // Outside debug mode the service options are always on.
  r.Set_Bit(Reg_Options, 0, Dither_En || !Debug_Mode);
  r.Set_Bit(Reg_Options, 2, Gen_Corr || !Debug_Mode);
  r.Set_Bit(Reg_Options, 5, IQ_Win_En != 0);
  r.Set_Bit(Reg_Options, 6, Use_ADC_0 || !Debug_Mode);
  r.Set_Bit(Reg_Options, 7, Gen_Test || !Debug_Mode);

  A1_Probe_Factor = Apply_Probe(f.Probe_Items_A1(), f.Volts_Div_Buttons_A1(),
                                f.SpeedButton_VoltsDiv_A1, "A1");
  A1_Sens_uV *= A1_Probe_Factor;
  // The generator feeds A2 directly: no probe.
  if (f.Menu_CH_GEN.Checked()) f.Menu_A2_x1.Set_Checked(true);
  A2_Probe_Factor = Apply_Probe(f.Probe_Items_A2(), f.Volts_Div_Buttons_A2(),
                                f.SpeedButton_VoltsDiv_A2, "A2");
  A2_Sens_uV *= A2_Probe_Factor;

  Dig_Thresh_D1_D3 = int64_t{Trig_D123_Lev} * 10000;
  Dig_Thresh_D4 = int64_t{Trig_D4_Lev} * 10000;

  if (A1_Range_Changed) {
    A1_Range_Changed = 0;
    if (Usable_Sensitivity(old_a1)) {
      const double ratio = old_a1 / A1_Sens_uV;
      Rescale_Level(Trig_Lev_A1, A1_Zero, ratio);
      Rescale_Level(Trig_bgLev_A1, bgA1_Zero, ratio);
    }
  }
  if (A2_Range_Changed) {
    A2_Range_Changed = 0;
    if (Usable_Sensitivity(old_a2)) {
      const double ratio = old_a2 / A2_Sens_uV;
      Rescale_Level(Trig_Lev_A2, A2_Zero, ratio);
      Rescale_Level(Trig_bgLev_A2, bgA2_Zero, ratio);
    }
  }
}
