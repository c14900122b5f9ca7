// The generator panel's labels (Update_Gen_Labels, declared with the painters of a redraw): the
// frequency or period, the amplitude, the modulation or generator program, the pulse duty and
// the rms level, from the generator settings that Controls_To_Settings derived.
#include <cmath>
#include <string>
#include <string_view>

#include "acquisition/controls_to_settings.h"
#include "acquisition/global.h"
#include "acquisition/sc_protocol.h"
#include "display/frame_painter.h"
#include "display/screen_text.h"
#include "platform/canvas/canvas.h"
#include "platform/numbers.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

int32_t Label_F_Split_X;

namespace {

constexpr int Unit_S = 0, Unit_V = 1, Unit_Hz = 2;

// The labels' font, as the program's window font: 11-pixel "Tahoma".
const Canvas_Font Label_Font{"Tahoma", -11, 0, false};

int Label_Text_Width(std::string_view text) { return Installed_Text_Shapes().Text_Width(Label_Font, text); }

// A caption set only when it changes (a change costs a notification of the view).
void Set_Text(ctl::Label& label, const std::string& text) {
  if (label.Caption() != text) label.Set_Caption(text);
}

std::string Frequency_Text(TMFrm& f, bool pulse, bool awg, bool noise) {
  std::string s;
  if (f.SpeedButton_Sweep.Down()) {
    // Start and stop frequency, each in the step of its scroll bar.
    Append_Value(s, static_cast<double>(Gen_Freq) * 0.001, Unit_Hz, Gen_FMult + 4);
    s += "  .";
    Label_F_Split_X = Label_Text_Width(s);
    s += "..  ";
    Append_Value(s, static_cast<double>(Gen_Freq + Gen_Sweep_Span) * 0.001, Unit_Hz, Gen_FMult + 4);
  } else if (!pulse && !awg && !noise) {
    // In the step of the fine scroll bar; without a fine part, in the coarse step.
    Append_Value(s, static_cast<double>(Gen_Freq) * 0.001, Unit_Hz, Gen_FMult + 1 + (Gen_FSlow == 0 ? 3 : 0));
  } else if (noise && !pulse && !awg) {
    s = "Noise";
  } else if (pulse) {
    // Pulse width, then the period, each in the step of its scroll bar (5 ns x 10^Gen_TMult).
    s += "tp = ";
    Append_Value(s, static_cast<double>(Gen_Pulse_Width), Unit_S, Gen_TMult + 4);
    s += "    ";
    Label_F_Split_X = Label_Text_Width(s);
    s += "T = ";
    Append_Value(s, static_cast<double>(Gen_Period), Unit_S, Gen_TMult + 4);
  } else {
    Append_Value(s, static_cast<double>(Gen_TF_Value), Unit_S, 4);
  }
  return s;
}

std::string Duty_Text() {
  std::string s;
  if (Gen_Period == 0) {
    s = "... %  ";
  } else {
    Append_Fixed(s, static_cast<double>(Gen_Pulse_Width) * 100 / static_cast<double>(Gen_Period), 3);
    s += " %  ";
  }
  return s;
}

// The message of the last generator-program load while its countdown runs: the first line,
// then the second for the last two ticks.
std::string Awg_Message_Text() {
  const std::string& m = Awg_Message;
  const size_t br = m.find("\r\n");
  if (br == std::string::npos) return m;
  return Awg_Msg_Countdown > 2 ? m.substr(0, br) : m.substr(br + 2);
}

std::string Modulation_Text() {
  const bool channel = Gen_Mod_Src == 1 || Gen_Mod_Src == 2;  // per division of A1 or A2
  const double param = Gen_Mod_Param;
  std::string s;
  switch (Gen_Mod_Type) {
    case 1: {  // FM: the deviation
      s += "FM ";
      const double d = param * std::pow(10.0, Gen_DF_Mult) * 10;
      Append_Value(s, channel ? 0.2 * d : d, Unit_Hz, channel ? -4 : -3);
      if (channel) s += " / Div";
      break;
    }
    case 2:  // PM: the index in units of 90 degrees
      s += "PM ";
      Append_Fixed(s, channel ? 0.002 * param : 0.01 * param, channel ? 3 : 2);
      if (channel) s += " / Div";
      break;
    default:  // AM or SUM: depth or level in percent
      s += Gen_Mod_Type == 0 ? "AM " : "SUM ";
      Append_Fixed(s, channel ? 0.025 * param : 0.1 * param, channel ? 3 : 1);
      s += channel ? "% / Div" : "%";
      break;
  }
  static constexpr const char* Sources[9] = {"",         "   CH A1", "   CH A2", "   CH D1", "   CH D2",
                                             "   CH D3", "   CH D4", "   Pulse", "   AWG"};
  if (Gen_Mod_Src == 0) {
    if (Gen_MF_Shape == 7) {
      s += "   Noise ";
    } else {
      double fm = (Gen_MF_Fast * 1000.0 + Gen_MF_Slow) * std::pow(10.0, Gen_MF_Mult);  // millihertz
      if (Gen_MF_Mult == 4 && Gen_200MHz && Debug_Mode) fm *= 2;
      s += "   ";
      Append_Value(s, fm * 0.001, Unit_Hz, Gen_MF_Mult + (Gen_MF_Slow == 0 ? 4 : 1));
    }
  } else if (Gen_Mod_Src >= 1 && Gen_Mod_Src <= 8) {
    s += Sources[Gen_Mod_Src];
  }
  return s;
}

// The panel shows the level the output delivers (Gen_Level_Divisors); the keypad shows and takes
// its levels on the same scale.
std::string Amplitude_Text(bool awg, Gen_Level_Divisors d) {
  std::string s;
  if (awg) {
    // Percent of the full scale of 4000 mVpp (2000 into a 50 ohm load).
    const double pct = Gen_Ampl_mVpp * (Gen_Lev_50 ? 0.0125 : 0.025);
    Append_Fixed(s, pct, Gen_Ampl_mVpp == 4000 ? 2 : 3);
    s += " %";
    return s;
  }
  const int k = d.k1 * d.k2;
  Append_Value(s, Gen_Ampl_mVpp * 1000.0 / k, Unit_V, k == 1 ? 7 : 6);
  return s;
}

std::string Rms_Text(Gen_Level_Divisors d) {
  const double open_rms = Gen_Ampl_mVpp * 0.001 / (2 * std::sqrt(2.0));  // volts
  std::string s;
  if (Gen_Lev_dBm) {
    // Always the power into a 50 ohm load: half the open-circuit voltage.
    const double rms = open_rms / (2 * d.k1);
    if (Gen_Ampl_mVpp == 0) return "... dBm";
    Append_Fixed(s, 10 * std::log10(rms * rms * 0.02) + 30, 2);
    s += " dBm";
    return s;
  }
  Append_Value(s, open_rms / (d.k1 * d.k2) * 1e6, Unit_V, -4);
  s += "rms";
  return s;
}

}  // namespace

void Update_Gen_Labels(TMFrm& f) {
  ctl::Label* labels[5] = {&f.Label_F, &f.Label_V, &f.Label_Mod, &f.Label_Pulse, &f.Label_Vrms};
  f.Panel_Gen.Set_Color(Color_Border);
  const int32_t ink = f.SpeedButton_GenOn.Down() ? Color_Grid_Frame : Blend_Color(Color_Grid_Frame, Color_Border, 1.5);
  for (ctl::Label* l : labels) l->Set_Font_Color(ink);

  const bool pulse = f.SpeedButton_Pulse.Down(), awg = f.SpeedButton_AWG.Down(), mod = f.SpeedButton_Mod.Down();
  const bool noise = f.SpeedButton_50uS_Noise.Down() && !f.SpeedButton_Sweep.Down();
  f.Label_Mod.Set_Visible(mod || awg);
  f.Label_Pulse.Set_Visible(pulse);
  f.Label_Vrms.Set_Visible(f.SpeedButton_Sin.Down() && !pulse && !awg && (!mod || f.Panel_Gen.Width() > 530));

  Set_Text(f.Label_F, Frequency_Text(f, pulse, awg, noise));
  if (pulse) Set_Text(f.Label_Pulse, Duty_Text());
  if (awg) {
    if (Awg_Msg_Countdown != 0) Set_Text(f.Label_Mod, Awg_Message_Text());
    else if (Awg_Uploaded) Set_Text(f.Label_Mod, std::string(File_Name_Part(AWG_File)));
    else Set_Text(f.Label_Mod, Lang_Russian ? "Файл не загружен" : "File not loaded");
  } else if (mod) {
    Set_Text(f.Label_Mod, Modulation_Text());
  }
  const Gen_Level_Divisors d = Gen_Level_Divisors_Of(f);
  Set_Text(f.Label_V, Amplitude_Text(awg, d));
  Set_Text(f.Label_Vrms, Rms_Text(d));
}
