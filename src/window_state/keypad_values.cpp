#include "window_state/keypad_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/int_convert.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

double DInput_Start_Freq = 0, DInput_Stop_Freq = 0, DInput_Level = 0;

namespace {

constexpr double Scale_Max = 10000;  // the frequency settings' full scale in their range's unit
constexpr int32_t Ampl_Max = 4000;   // mV peak to peak
constexpr int Range_Top = 4;         // "100 M": the highest frequency range

enum : int32_t { Mode_Freq = Keypad_Freq, Mode_Start = Keypad_Start, Mode_Stop = Keypad_Stop,
                 Mode_mVpp = Keypad_mVpp, Mode_dBm = Keypad_dBm, Mode_mVrms = Keypad_mVrms };

// The frequency range of a frequency in hertz: its index (the range button, Gen_FMult) and the
// unit of the scroll bars' values in that range, in hertz.
struct Range {
  int index;
  double unit;
};
Range Range_Of(double hz) {
  if (hz < 10000) return {0, 1};
  if (hz < 100000) return {1, 10};
  if (hz < 1000000) return {2, 100};
  if (hz < 10000000) return {3, 1000};
  return {Range_Top, 10000};
}

bool Double_Speed() { return Gen_200MHz && Debug_Mode; }

void Store_Frequency(double hz) {
  const Range r = Range_Of(hz);
  double v = hz;
  switch (r.index) {  // the range's scale, as the multiplications the instrument's ranges use
    case 1: v *= 0.1; break;
    case 2: v *= 0.01; break;
    case 3: v *= 0.001; break;
    case Range_Top: v *= 0.0001; break;
    default: break;
  }
  if (r.index == Range_Top && Double_Speed()) v /= 2;
  v = std::min(v, Scale_Max);
  Gen_FMult = r.index;
  MFrm->Range_Buttons()[r.index]->Set_Down(true);
  Gen_FFast = static_cast<int32_t>(v);
  Gen_FSlow = static_cast<int32_t>(Round_To_Int((v - Gen_FFast) * 1000));
}

void Store_Sweep(double hz, bool start) {
  hz = std::max(hz, 0.0);
  if (start) {
    DInput_Start_Freq = hz;
    DInput_Stop_Freq = std::max(DInput_Stop_Freq, hz);
  } else {
    DInput_Stop_Freq = hz;
    DInput_Start_Freq = std::min(DInput_Start_Freq, hz);
  }
  const double mult = std::max(1, Ext_F_Mult);
  DInput_Start_Freq /= mult;
  DInput_Stop_Freq /= mult;
  const Range r = Range_Of(DInput_Stop_Freq);
  DInput_Start_Freq /= r.unit;
  DInput_Stop_Freq /= r.unit;
  if (r.index == Range_Top && Double_Speed()) {
    DInput_Start_Freq /= 2;
    DInput_Stop_Freq /= 2;
  }
  DInput_Start_Freq = std::min(DInput_Start_Freq, Scale_Max);
  DInput_Stop_Freq = std::min(DInput_Stop_Freq, Scale_Max);
  Gen_FMult = r.index;
  MFrm->Range_Buttons()[r.index]->Set_Down(true);
  Gen_FStart = static_cast<int32_t>(Round_To_Int(DInput_Start_Freq));
  Gen_FSweep = static_cast<int32_t>(Round_To_Int(DInput_Stop_Freq));
}

// The level typed in the mode's unit as the open-circuit amplitude in mV peak to peak.
void Store_Level(double v, int32_t mode) {
  const Gen_Level_Divisors d = Gen_Level_Divisors_Of(*MFrm);
  if (mode == Mode_dBm) {
    if (v > 60) v = 20;  // beyond any output: taken as the top of the range
    // dBm into 50 ohm, from a 50 ohm source: twice the load's peak-to-peak voltage.
    v = 4 * std::numbers::sqrt2 * std::sqrt(50.0) * 1000 * std::pow(10.0, (v - 30) * 0.05);
  } else {
    if (mode == Mode_mVrms) v *= 2 * std::numbers::sqrt2;
    v *= d.k2;
  }
  v *= d.k1;
  v = std::clamp(v, 0.0, static_cast<double>(Ampl_Max));
  Gen_Ampl = static_cast<int32_t>(Round_To_Int(v));
}

}  // namespace

Gen_Level_Divisors Gen_Level_Divisors_Of(const TMFrm& form) {
  const bool carrier_halved = form.SpeedButton_Mod.Down() && (Gen_Mod_Type == 0 || Gen_Mod_Type == 3);
  return {carrier_halved ? 2 : 1, Gen_Lev_50 ? 2 : 1};
}

void DInput_Store(int32_t mode, double v) {
  switch (mode) {
    case Mode_Freq: Store_Frequency(std::max(v, 0.0) / std::max(1, Ext_F_Mult)); break;
    case Mode_Start: Store_Sweep(v, true); break;
    case Mode_Stop: Store_Sweep(v, false); break;
    case Mode_mVpp: case Mode_dBm: case Mode_mVrms: Store_Level(v, mode); break;
    default: break;  // nothing to store for the other modes
  }
}

double DInput_Max(int32_t mode) {
  if (mode == Mode_Freq) {
    const double top = Scale_Max * Range_Of(1e300).unit * (Double_Speed() ? 2 : 1);
    return top * std::max(1, Ext_F_Mult);
  }
  if (mode == Mode_mVpp) {
    const Gen_Level_Divisors d = Gen_Level_Divisors_Of(*MFrm);
    return Ampl_Max / static_cast<double>(d.k1 * d.k2);
  }
  return std::numeric_limits<double>::infinity();
}
