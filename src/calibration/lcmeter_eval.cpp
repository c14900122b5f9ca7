// The LC meter's evaluation of a finished sweep: the impedance of every step from the divider
// the generator's source resistance and the component form, the table of steps, the choice of
// the test frequency that shows the reactance best, and the result; or the end of a calibration.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "calibration/lcmeter.h"
#include "platform/format_value.h"
#include "platform/numbers.h"
#include "window_state/settings_globals.h"

namespace {

constexpr double Two_Pi = 2 * std::numbers::pi;
constexpr int Unit_Voltage = 1, Unit_Hz = 2, Unit_Farad = 3, Unit_Henry = 4, Unit_Ohm = 5;
constexpr double Deg_0_3 = 0.005235987755982988;  // 0.3 degree, radians
constexpr double Deg_5 = 0.08726646259971647;
constexpr double Deg_45 = 0.7853981633974483;
// The low-capacitance adaptor: 2050.5 ohms, in parallel with A1's 1 MOhm on the full-size
// models.
constexpr double Adaptor_Ohms = 2050.5;
constexpr double Low_Cap_Rg = 2046.30405353822;
constexpr double Normal_Rg = 50.0;

// One step's series resistance, inductance and capacitance, with its amplitude relative to the
// reference. l and c come from the same reactance with opposite signs, so at most one of them is
// positive, and that tells a coil from a capacitor.
struct Step_Values {
  double ratio = 0, rs = 0, l = 0, c = 0;
};

std::string Value(double v, int unit, int resolution) { return Format_Value_Unit(v, unit, resolution, false); }

// A resistance, capacitance or inductance as the table and the result show it: "..." for a value
// no part can have (not positive, or not finite: what a measurement's noise gives around zero).
std::string Part_Value(double v, int unit, int resolution) {
  return std::isfinite(v) && v > 0 ? Value(v, unit, resolution) : "...";
}

// Longer text is not cut; it pushes the later columns to the right.
void Pad_To(std::string& line, size_t length) {
  if (line.size() < length) line.append(length - line.size(), ' ');
}

std::string Left_Padded(std::string text, size_t length) {
  if (text.size() < length) text.insert(0, length - text.size(), ' ');
  return text;
}

const char* Range_Label(int32_t uv) {
  switch (uv) {
    case 500: return "0.5 mV/Div";
    case 1000: return "1 mV/Div";
    case 2000: return "2 mV/Div";
    case 5000: return "5 mV/Div";
    case 10000: return "10 mV/Div";
    case 20000: return "20 mV/Div";
    case 50000: return "50 mV/Div";
    case 100000: return "0.1 V/Div";
    case 200000: return "0.2 V/Div";
    case 500000: return "0.5 V/Div";
    case 1000000: return "1 V/Div";
    default: return "2 V/Div";
  }
}

// Adds a text to the memo; "\r\n" inside it starts a new line.
void Add_Lines(ctl::Memo& memo, const std::string& text) {
  // Text without a separator becomes one line, and an empty text one empty line.
  size_t from = 0;
  for (;;) {
    const size_t at = text.find("\r\n", from);
    memo.Add(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return;
    from = at + 2;
  }
}

const char* Text(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

// The step that best shows the component's reactance; `any` tells whether any step could.
int Best_Step(int count, const std::array<double, Lc_Steps>& phase,
              const std::array<Step_Values, Lc_Steps>& v, bool& any) {
  int best = 0;
  bool found = false;
  any = false;
  for (int i = 0; i < count; ++i) {
    const double ph = std::fabs(phase[i]);
    // Steps with almost no signal, with no drop against the reference, or with a phase within 0.3
    // degree say too little about the reactance and are passed over.
    if (!(v[i].ratio > 0.005 && v[i].ratio < 1.0 && ph > Deg_0_3)) continue;
    any = true;
    // The search ends at the first usable step beyond 45 degrees, which is chosen only if no
    // usable step came before it: phases of 10, 30 and 60 degrees select the 30 degree step.
    if (ph > Deg_45) {
      if (!found) best = i;
      break;
    }
    const double best_ph = std::fabs(phase[best]);
    // The 1 % margin keeps small scatter from ending the search: after a best of 20 degrees, 19.9
    // goes on and 19.7 stops. A best of 5 degrees or less does not stop it.
    if (found && best_ph > Deg_5 && best_ph > 1.01 * ph) break;  // past the phase's maximum
    if (best_ph < ph) best = i;
    found = true;
  }
  return best;
}

void End_Calibration(TForm_LCMeter& form, int count, const std::array<double, Lc_Steps>& amp,
                     const std::array<double, Lc_Steps>& phase, int i_min, int i_max,
                     const std::array<Step_Values, Lc_Steps>& v) {
  std::string text;
  // The ratios are against the nominal generator amplitudes here, so each step must lie above 10 %
  // and below 110 %. A failure stores nothing and leaves Start disabled.
  if (v[i_min].ratio <= 0.1 || v[i_max].ratio >= 1.1) {
    text = Text("Calibration failed.", "Калибровка не удалась.");
    form.ProgressBar_LCMeter.Set_Position(0);
  } else {
    for (int i = 0; i < count; ++i) {
      // Stored negated because Lc_Meter_Frame adds it: the same phase measured again then comes
      // out as 0.
      Lc_Phase_Corr[i] = -phase[i];
      Lc_Ref_Amp[i] = amp[i];
    }
    text = Text("Calibration ok", "Калибровка выполнена");
    // Steps 4 and 12 are 1 kHz and 10 MHz. A Self C sweep ends at step 8 and has no such pair, so
    // it takes the normal source resistance.
    if (amp[4] > 1.1 * amp[12] && !Lc_Self_C) {
      text += "\r\nLow cap. mode assumed";
      if (Type_Mini) {
        // The mini's own output resistance, from how far the adaptor pulls the level down.
        const double x = (Lc_Gen_Ampl_V[4] - amp[4]) / (Adaptor_Ohms * amp[4]);
        // x is a conductance in parallel with the adaptor. With 0.5 V set and 0.4975 V measured, 1
        // / x is 2050.5 x 199 = 408049.5 ohms and Lc_Rg becomes 2040.25 ohms.
        Lc_Rg = 1 / (1 / Adaptor_Ohms + x);
        if (Debug_Mode && x != 0) text += "  Rint = " + Value(1 / x, Unit_Ohm, -4) + ",";
      } else {
        Lc_Rg = Low_Cap_Rg;
      }
      Lc_Low_Cap_Mode = 1;
    } else {
      Lc_Rg = Normal_Rg;
      Lc_Low_Cap_Mode = 0;
    }
    text += "  Rg = " + Value(Lc_Rg, Unit_Ohm, -4);
    if (Lc_Self_C) {
      Add_Lines(form.Memo_Info, text);
      form.Memo_Info.Add("");
      text = Text("Disconnect adaptor. Connect resistor 22 kOhm.",
                  "Отключите адаптер. Подключите резистор 22 кОм.");
    }
    form.Button_Start.Set_Enabled(true);
  }
  Add_Lines(form.Memo_Info, text);
  form.Button_Stop.Set_Enabled(false);
  form.Button_Clbr.Set_Enabled(true);
  // The calibration is a single sweep, so it stops itself here; the measurement waits for Start.
  Lc_Meter_Run = 0;
  Lc_Settle = 2;
  form.Label_Z.Set_Caption("...");
  Lc_Clbr_Mode = 0;
}

void Show_Result(TForm_LCMeter& form, int count, const std::array<double, Lc_Steps>& phase, int i_min,
                 const std::array<Step_Values, Lc_Steps>& v) {
  ctl::Memo& memo = form.Memo_Info;
  // A Self C sweep has its results in the table only, so this returns before Label_Z is written.
  if (Lc_Self_C) {
    memo.Add(std::string(Text("Test Freq. = ", "Тестовая частота = ")) + Value(400000, Unit_Hz, -3));
    return;
  }
  if (!Lc_Low_Cap_Mode) {
    std::string line = std::string(Text("Test Voltage SIN ", "Тестовое напряжение SIN ")) +
                       Value(Lc_Test_Ampl_V * 1e6, Unit_Voltage, -3);
    line += Type_Mini ? "pp. DC Bias = " + Value(Lc_Test_Ampl_V * 1e6 * 0.5, Unit_Voltage, -3)
                      : std::string("pp. DC Bias = 0.0 V");
    memo.Add(line);
  }
  const std::string p = Text("Test Frequency ", "Тестовая частота ");
  bool any = false;
  const int best = Best_Step(count, phase, v, any);
  std::string result = "...";
  // No step shows a reactance, so the part is taken as a resistor and read at 1 kHz. Zero,
  // negative or 10 kOhm and above leaves "...".
  if (!any) {
    if (v[4].rs > 0 && v[4].rs < 10000) {
      memo.Add(p + "R = " + Value(Lc_Test_Freqs[4], Unit_Hz, -3));
      result = "R = " + Value(v[4].rs, Unit_Ohm, -3);
    }
  } else if (v[best].c > 0) {
    memo.Add(p + "C = " + Value(Lc_Test_Freqs[best], Unit_Hz, -3));
    result = "C = " + Part_Value(v[best].c * 1e12, Unit_Farad, -3);
    // Above 0.5 uF the series resistance is shown too, read at the step with the lowest amplitude
    // ratio.
    if (v[best].c > 5e-7 && !Lc_Low_Cap_Mode) {
      memo.Add(p + "ESR = " + Value(Lc_Test_Freqs[i_min], Unit_Hz, -3));
      result += "      ESR = " + Part_Value(v[i_min].rs, Unit_Ohm, -3);
    }
  } else if (!Lc_Low_Cap_Mode) {
    memo.Add(p + "L = " + Value(Lc_Test_Freqs[best], Unit_Hz, -3));
    memo.Add(p + "Rs = " + Value(Lc_Test_Freqs[i_min], Unit_Hz, -3));
    result = "L = " + Part_Value(v[best].l * 1e9, Unit_Henry, -3) + "      Rs = " +
             Part_Value(v[i_min].rs, Unit_Ohm, -3);
  }
  form.Label_Z.Set_Caption(result);
}

}  // namespace

void Lc_Meter_Evaluate(TForm_LCMeter& form, const std::array<double, Lc_Steps>& amp,
                       const std::array<double, Lc_Steps>& phase) {
  // Keeps the loops inside the step arrays and gives at least one step.
  const int count = std::clamp(Lc_Freq_Count, 1, Lc_Steps);
  std::array<Step_Values, Lc_Steps> v{};
  for (int i = 0; i < count; ++i) {
    const double w = Two_Pi * Lc_Test_Freqs[i];
    double a = Lc_Ref_Amp[i], r = Lc_Rg;
    if (Lc_Self_C) {
      // The 22 kOhm resistor in series with the source against A1's 1 MOhm, as their
      // Thevenin equivalent.
      a = Lc_Ref_Amp[i] * 1e6 / (Lc_Rg + 1022000);
      // With Lc_Rg = 50 the equivalent source is 0.978 of the reference behind about 21574 ohms.
      r = (Lc_Rg + 22000) * 1e6 / (Lc_Rg + 22000 + 1e6);
    }
    const std::complex<double> b = std::polar(amp[i], phase[i]);
    const std::complex<double> k = b / a;
    // Solves the divider k = z / (z + r). With r = 50, k = 0.5 gives 50 ohms, and k = 0.5 - 0.5i
    // gives -50i, a capacitor of 3.18 uF at 1 kHz. As k nears 1 the divisor vanishes and the
    // result may not be finite, which Part_Value allows for.
    const std::complex<double> z = k * r / (1.0 - k);
    v[i].rs = z.real();
    v[i].l = z.imag() / w;
    v[i].c = -1 / (z.imag() * w);
    v[i].ratio = amp[i] / Lc_Ref_Amp[i];
  }

  ctl::Memo& memo = form.Memo_Info;
  // The table is written before the branch at the end because both branches append their text
  // below it, and End_Calibration clears the Lc_Clbr_Mode that selects the columns.
  memo.Clear();
  memo.Add(Lc_Clbr_Mode ? "F          |U| %    Ph(Grad)" : "F          |U| %    Ph(Grad) Rs         C         L");
  for (int i = 0; i < count; ++i) {
    std::string line = Lc_Self_C ? Range_Label(Lc_Range_Table[i]) : Value(Lc_Test_Freqs[i], Unit_Hz, -4);
    Pad_To(line, 11);
    line += Left_Padded(Format_Fixed(100 * v[i].ratio, 2), 6);
    Pad_To(line, 20);
    const double degrees = phase[i] * 360 / Two_Pi;
    line += Left_Padded(Format_Fixed(degrees, 2), 6);
    Pad_To(line, 29);
    if (!Lc_Clbr_Mode) {
      line += v[i].rs > 10000 ? ">10 k" : Part_Value(v[i].rs, Unit_Ohm, -3);
      Pad_To(line, 40);
      // Within 0.1 degree the reactance is too small to compute a part from, so both columns get a
      // placeholder.
      if (std::fabs(degrees) > 0.1) {
        line += Part_Value(v[i].c * 1e12, Unit_Farad, -4);
        Pad_To(line, 50);
        line += Part_Value(v[i].l * 1e9, Unit_Henry, -4);
      } else {
        line += "...       ...";
      }
    }
    memo.Add(line);
  }
  memo.Add("");

  int i_max = 0, i_min = 0;
  for (int i = 1; i < count; ++i) {
    // The strict comparisons keep the earliest step among equal ratios.
    if (v[i].ratio > v[i_max].ratio) i_max = i;
    if (v[i].ratio < v[i_min].ratio) i_min = i;
  }
  if (Lc_Clbr_Mode) End_Calibration(form, count, amp, phase, i_min, i_max, v);
  else Show_Result(form, count, phase, i_min, v);
}
