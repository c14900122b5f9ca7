// Stage 6: the generator panel for the chosen mode, the generator's frequency, period,
// amplitude and offset, modulation and sweep, the analysers' receiver words, the auxiliary
// output and the reference-oscillator adjustment.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "acquisition/clbr.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/controls_to_settings_stages.h"
#include "platform/int_convert.h"
#include "platform/numbers.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// Generator kinds in bits 0-2 of Reg_Gen_Mode.
enum : uint8_t { Kind_Plain = 0, Kind_Sweep = 1, Kind_AM = 2, Kind_FM = 3, Kind_PM = 4,
                 Kind_Sum = 5, Kind_AWG = 6, Kind_Pulse = 7 };
// Waveforms in bits 0-2 of Reg_Gen_Wave.
enum : uint8_t { Wave_Constant = 5, Wave_Zero_Mod = 6, Wave_Noise = 7 };
// Reg_Gen_Wave with the generator off: constant output, constant modulation.
constexpr uint8_t Wave_Off = Wave_Constant | Wave_Constant << 3;
constexpr int64_t AWG_None = 2048;
constexpr int32_t Gen_Ampl_Max = 4000;  // mV peak-to-peak
constexpr int32_t Ext_F_Mult_Max = 15;

// Range buttons (Range_Buttons order) and their pulse-mode captions.
constexpr int Range_Noise = 5;
constexpr std::array<const char*, 6> Pulse_Range_Captions = {"5 S",  "0.5 S",  "50 mS",
                                                             "5 mS", "0.5 mS", "50 uS"};

void Set_Low_Bits(Reg_Field f, int bits, int64_t value) {
  Register_Image& r = Device_Register_Image;
  const int64_t mask = (int64_t{1} << bits) - 1;
  r.Set(f, (static_cast<int64_t>(r.Get(f)) & ~mask) | (value & mask));
}

// Presses the range button of `index` (0..5; anything else is the last one).
void Press_Range(TMFrm& f, int64_t index) {
  const auto ranges = f.Range_Buttons();
  ranges[index >= 0 && index < Range_Noise ? index : Range_Noise]->Set_Down(true);
}

std::string Number(int64_t v) { return Int_To_Text(v); }

// Captions of the frequency ranges for the external multiplier m.
void Frequency_Range_Captions(TMFrm& f, int32_t m) {
  const auto ranges = f.Range_Buttons();
  ranges[0]->Set_Caption(Number(10 * m) + " k");
  ranges[1]->Set_Caption(100 * m < 1000 ? Number(100 * m) + " k"
                                        : Format_Fixed(100 * m / 1000.0, 1) + " M");
  ranges[2]->Set_Caption(Number(m) + " M");
  ranges[3]->Set_Caption(Number(10 * m) + " M");
  const int32_t n = 100 * m * (Gen_200MHz && Debug_Mode ? 2 : 1);
  ranges[4]->Set_Caption(n < 1000 ? Number(n) + " M" : Format_Fixed(n / 1000.0, 1) + " G");
  ranges[5]->Set_Caption(Lang_Russian ? "Шум" : "Noise");
}

struct Gen_Mode {
  bool sweep, pulse, mod, awg, noise;
};

void Setup_Panel(TMFrm& f, const Gen_Mode& g) {
  const auto waves = f.Waveform_Buttons();
  const auto ranges = f.Range_Buttons();
  if (g.pulse || g.awg) {
    if (g.pulse) Press_Range(f, 5 - int64_t{Gen_TMult});
    const bool awg_run = f.SpeedButton_AWG.Down() && f.SpeedButton_GenOn.Down();
    f.SpeedButton_AWG_Run.Set_Visible(awg_run);
    f.Panel_AWG_Run.Set_Visible(awg_run);
    f.ComboBox_AWG.Set_Visible(g.awg);
    f.ScrollBar_TF_1.Set_Enabled(true);
    f.ScrollBar_TF_0.Set_Enabled(true);
    for (ctl::Speed_Button* b : waves) b->Set_Visible(false);
    for (size_t i = 0; i < ranges.size(); ++i) {
      ranges[i]->Set_Visible(!g.awg);
      ranges[i]->Set_Caption(Pulse_Range_Captions[i]);
    }
    return;
  }
  if (g.sweep) {
    Gen_FSweep = std::max(Gen_FSweep, Gen_FStart);
    if (Gen_FMult == 5) Gen_FMult = 4;  // no noise sweep
  }
  Press_Range(f, Gen_FMult);
  f.ComboBox_AWG.Set_Visible(false);
  f.SpeedButton_AWG_Run.Set_Visible(false);
  f.Panel_AWG_Run.Set_Visible(false);
  for (int i = 0; i < Range_Noise; ++i) ranges[i]->Set_Visible(true);
  ranges[Range_Noise]->Set_Visible(!g.sweep);
  const bool noise = ranges[Range_Noise]->Down();
  f.ScrollBar_TF_1.Set_Enabled(!noise);
  f.ScrollBar_TF_0.Set_Enabled(!noise);
  // The fast ranges and the analysers have the sine alone.
  const bool sine_only = ranges[3]->Down() || ranges[4]->Down() || noise || NA_AA_Mode;
  if (sine_only) {
    if (!noise) f.SpeedButton_Sin.Set_Down(true);
    f.SpeedButton_Sin.Set_Enabled(!noise);
    for (size_t i = 1; i < waves.size(); ++i) waves[i]->Set_Enabled(false);
  } else {
    for (ctl::Speed_Button* b : waves) b->Set_Enabled(true);
  }
  for (ctl::Speed_Button* b : waves) b->Set_Visible(true);
  Frequency_Range_Captions(f, Ext_F_Mult);
}

// a x b, held at the ends of the 64-bit range (only settings far out of range get there).
int64_t Times(int64_t a, int64_t b) {
  int64_t p = 0;
  if (!__builtin_mul_overflow(a, b, &p)) return p;
  return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}

// 10^e as a factor of the generator's decade settings.
double Decade(int32_t e) { return std::pow(10.0, e); }

}  // namespace

void Stage_Generator(TMFrm& f, const Pass_State& s) {
  Register_Image& r = Device_Register_Image;
  // The multiplier scales and divides frequencies below; a value from a settings file beyond
  // the multipliers the instrument knows is limited first.
  Ext_F_Mult = std::clamp(Ext_F_Mult, 1, Ext_F_Mult_Max);

  // ---- Panel and mode controls --------------------------------------------------------------
  const bool shifted_na = NA_Rx_Shift_En || NA_Async_Fs_En;
  const bool phase_allowed = !(shifted_na && !Debug_Mode);
  f.Menu_NA_Phase.Set_Enabled(phase_allowed);
  if (!phase_allowed) f.Menu_NA_Phase.Set_Checked(false);

  for (ctl::Speed_Button* b : {&f.SpeedButton_Mod, &f.SpeedButton_Pulse, &f.SpeedButton_AWG}) {
    if (NA_AA_Mode) b->Set_Down(false);
    b->Set_Enabled(!NA_AA_Mode);
  }
  if (f.SpeedButton_Sweep.Down() && NA_AA_Mode && !Debug_Mode) {
    Gen_FStart = std::max(Gen_FStart, 1);
    Gen_FSweep = std::max(Gen_FSweep, 1);
    f.ScrollBar_TF_1.Set_Min(1);
    f.ScrollBar_TF_0.Set_Min(1);
  } else {
    f.ScrollBar_TF_1.Set_Min(0);
    f.ScrollBar_TF_0.Set_Min(0);
  }

  Gen_Mode g{f.SpeedButton_Sweep.Down(), f.SpeedButton_Pulse.Down(), f.SpeedButton_Mod.Down(),
             f.SpeedButton_AWG.Down(), false};
  Setup_Panel(f, g);
  g.noise = f.SpeedButton_50uS_Noise.Down();

  // ---- Frequencies and times ----------------------------------------------------------------
  Gen_Pulse_Width = Trunc_Saturate(Gen_TPulse * 5 * Decade(Gen_TMult));
  Gen_Period = Trunc_Saturate(Gen_TPer * 5 * Decade(Gen_TMult));
  Gen_TF_Value = std::max<int64_t>(1, int64_t{Gen_AWG_FFast} * 10000 + Gen_AWG_FSlow) * 5;

  Gen_Freq = 0;
  Gen_Sweep_Span = 0;
  if (g.sweep) {
    Gen_Freq = Trunc_Saturate(Gen_FStart * 1000.0 * Decade(Gen_FMult));
    Gen_Sweep_Span = Trunc_Saturate((static_cast<double>(Gen_FSweep) - Gen_FStart) * 1000.0 * Decade(Gen_FMult));
    f.ScrollBar_TF_1.Set_Position(Gen_FStart);
    f.ScrollBar_TF_0.Set_Position(Gen_FSweep);
  } else if (g.pulse) {
    f.ScrollBar_TF_1.Set_Position(Gen_TPulse);
    f.ScrollBar_TF_0.Set_Position(Gen_TPer);
  } else if (g.awg) {
    f.ScrollBar_TF_1.Set_Position(Gen_AWG_FFast);
    f.ScrollBar_TF_0.Set_Position(Gen_AWG_FSlow);
  } else {
    Gen_Freq = Trunc_Saturate((Gen_FFast * 1000.0 + Gen_FSlow) * Decade(Gen_FMult));
    f.ScrollBar_TF_1.Set_Position(Gen_FFast);
    f.ScrollBar_TF_0.Set_Position(Gen_FSlow);
  }

  uint8_t wave = 0;
  if (f.SpeedButton_Sin.Down()) wave = 0;
  else if (f.SpeedButton_Rect.Down()) wave = 3;
  else if (f.SpeedButton_Trian.Down()) wave = 4;
  else if (f.SpeedButton_Up_Trian.Down()) wave = 1;
  else if (f.SpeedButton_Dn_Trian.Down()) wave = 2;
  if (g.noise) wave = Wave_Noise;
  r.Set(Reg_Gen_Wave, wave);

  // ---- Amplitude and offset within the output's headroom ------------------------------------
  Gen_Ampl = std::clamp(Gen_Ampl, 0, Gen_Ampl_Max);
  int64_t ampl = Gen_Ampl;
  const double dc = Gen_DC_Shift;
  const double up = std::max(0.0, 3300 - dc), down = std::max(0.0, dc + 3000);
  double duty_high = 0.5, duty_low = 0.5;
  if (g.pulse && Gen_Period != 0 && Gen_Pulse_Width != 0) {
    duty_high = static_cast<double>(Gen_Pulse_Width) / static_cast<double>(Gen_Period);
    duty_low = 1 - duty_high;
  }
  double offset = dc;
  if (!g.awg) {
    switch (GEN_DC_Mode) {
      case 1:  // zero DC: the waveform's mean at the shift
        if (ampl * duty_high > down) ampl = Trunc_Saturate(down / duty_high);
        if (ampl * duty_low > up) ampl = Trunc_Saturate(up / duty_low);
        ampl = std::max<int64_t>(ampl, 0);
        offset = dc - ampl * duty_high;
        break;
      case 3:  // symmetrical about the shift
        if (ampl / 2.0 > down) ampl = Trunc_Saturate(2 * down);
        if (ampl / 2.0 > up) ampl = Trunc_Saturate(2 * up);
        ampl = std::max<int64_t>(ampl, 0);
        offset = dc - ampl / 2.0;
        break;
      case 2:  // negative: the top at the shift
        ampl = std::max<int64_t>(std::min<int64_t>(ampl, Trunc_Saturate(down)), 0);
        offset = dc - ampl;
        break;
      default:  // positive: the bottom at the shift
        ampl = std::max<int64_t>(std::min<int64_t>(ampl, Trunc_Saturate(up)), 0);
        break;
    }
  }
  Gen_Ampl_mVpp = static_cast<int32_t>(ampl);
  f.ScrollBar_Amplitude.Set_Params(Gen_Ampl_Max - Gen_Ampl_mVpp, 0, Gen_Ampl_Max);

  r.Set(Reg_Gen_Ampl_mV, g.awg ? Round_To_Int(Gen_Ampl_mVpp * 0.00025 * 4095) : Gen_Ampl_mVpp);
  r.Set(Reg_Gen_Offset, std::clamp<int64_t>(Trunc_Saturate(-offset * 8), INT16_MIN, INT16_MAX));
  r.Set(Reg_Gen_Level_Code,
        Gen_Level_To_DAC_Code(static_cast<int32_t>(
            std::clamp<int64_t>(Trunc_Saturate(offset * 1000), INT32_MIN, INT32_MAX))));

  // ---- Receiver, asynchronous sampling, DDS words -------------------------------------------
  r.Set(Reg_Rx_DDS_Start, 0);
  r.Set(Reg_Rx_DDS_Step, 0);
  const bool double_speed = Gen_200MHz && Debug_Mode;
  if (Gen_FMult == 4 && double_speed) {
    Gen_Freq = Times(Gen_Freq, 2);
    Gen_Sweep_Span = Times(Gen_Sweep_Span, 2);
  }
  const bool na = f.Menu_NA.Checked();
  const int64_t ext_mult = shifted_na && na ? 0 : Ext_F_Mult;
  r.Set(Reg_Ext_F_Mult, ext_mult);

  double q = 1;
  if ((NA_Async_Fs_En && na) || (Async_ADC_Test && Debug_Mode)) {
    int code = 2;
    if (Debug_Mode && Async_Fs_NF >= 1 && Async_Fs_NF <= 3) code = Async_Fs_NF;
    constexpr std::array<double, 4> ratio = {1, 36.0 / 35, 31.0 / 29, 32.0 / 29};
    q = ratio[code];
    r.Set(Reg_Run_Control, (static_cast<int64_t>(r.Get(Reg_Run_Control)) & ~0x30) | code << 4);
    if (r.Get(Reg_Timebase) > 1) r.Set_Bit(Reg_Sampling, 3, true);
  }

  const bool zero_freq = Gen_Freq == 0 && !g.noise;
  r.Set(Reg_DDS_Start, Phase_Increment(Gen_Freq / 1000.0));
  Gen_Freq = Times(Gen_Freq, Ext_F_Mult);

  const bool fixed_rx = NA_Rx_Shift_En && NA_Fix_Rx_F && Debug_Mode;
  if (ext_mult == 0) {
    double rx = Gen_Freq / 1000.0 * Phase_Per_Hz;
    if (NA_Rx_Shift_En) {
      const double shift = NA_Rx_Shift_F * Phase_Per_Hz;
      rx = NA_Fix_Rx_F && Debug_Mode ? shift : rx + shift;
    }
    r.Set(Reg_Rx_DDS_Start, Trunc_Saturate(rx * q + 0.5));
  }

  r.Set(Reg_Pulse_Period, Gen_Period == 0 ? 0 : Field_Clamp(Reg_Pulse_Period, Gen_Period / 5 - 1));
  r.Set(Reg_Pulse_Width, Field_Clamp(Reg_Pulse_Width, Gen_Pulse_Width / 5));
  r.Set(Reg_AWG_Step, Field_Clamp(Reg_AWG_Step, Gen_TF_Value / 5 - 1));
  r.Set(Reg_AWG_Select, AWG_Select);

  // ---- Mode -------------------------------------------------------------------------------
  uint8_t kind = Kind_Plain;
  if (g.sweep) {
    if (zero_freq && Gen_Sweep_Span == 0) r.Set(Reg_Gen_Wave, Wave_Constant);
    kind = Kind_Sweep;
    const int64_t post = std::max<int64_t>(1, static_cast<int64_t>(r.Get(Reg_Post_Trig_Count)));
    const bool paired = (s.peak_or_average || NA_AA_Mode) && r.Get(Reg_Timebase) > 1;
    // The step is the span shared out over the sweep's points: the samples after the trigger,
    // or half of them when they come in pairs (twice the step, as the receiver's).
    r.Set(Reg_DDS_Step, Phase_Increment(Gen_Sweep_Span / 1000.0) * (paired ? 2 : 1) / post);
    Gen_Sweep_Span = Times(Gen_Sweep_Span, Ext_F_Mult);
    if (ext_mult == 0)
      r.Set(Reg_Rx_DDS_Step,
            fixed_rx ? 0
                     : Trunc_Saturate(Gen_Sweep_Span / 1000.0 * Phase_Per_Hz / static_cast<double>(post) *
                                 q * 2 +
                             0.5));
  } else if (g.pulse) {
    kind = Kind_Pulse;
  } else if (g.awg) {
    kind = Kind_AWG;
  } else if (g.mod) {
    const bool channel_src = Gen_Mod_Src == 1 || Gen_Mod_Src == 2;  // A1 or A2
    if (Gen_Mod_Src == 0) {
      double m = (Gen_MF_Fast * 1000.0 + Gen_MF_Slow) * Decade(Gen_MF_Mult);
      if (Gen_MF_Mult == 4 && double_speed) m *= 2;
      r.Set(Reg_Rx_DDS_Start, Trunc_Saturate(Phase_Per_Hz / 1000 * m + 0.5));
    }
    const double e = channel_src ? 4 : 1;
    switch (Gen_Mod_Type) {
      case 0:  // AM
        kind = Kind_AM;
        if (zero_freq) Set_Low_Bits(Reg_Gen_Wave, 3, Wave_Zero_Mod);
        r.Set(Reg_DDS_Step, Trunc_Saturate(Gen_Mod_Param * 32.76775 *
                                      static_cast<double>(r.Get(Reg_Gen_Ampl_mV)) / 4096 * e +
                                  0.5));
        break;
      case 1: {  // FM
        kind = Kind_FM;
        const double k = channel_src ? 10.73741824 : 6.7141648007816315;
        r.Set(Reg_DDS_Step, Trunc_Saturate(Gen_Mod_Param * k * Decade(Gen_DF_Mult) + 0.5));
        break;
      }
      case 2: {  // PM
        kind = Kind_PM;
        const double k = channel_src ? 13107.2 : 8196;
        r.Set(Reg_DDS_Step, std::min<int64_t>(Trunc_Saturate(Gen_Mod_Param * 0.01 * k + 0.5), 131071));
        break;
      }
      default:  // SUM
        kind = Kind_Sum;
        if (zero_freq) Set_Low_Bits(Reg_Gen_Wave, 3, Wave_Zero_Mod);
        r.Set(Reg_DDS_Step, Trunc_Saturate(Gen_Mod_Param * 32.76775 * e + 0.5));
        break;
    }
  } else if (zero_freq) {
    r.Set(Reg_Gen_Wave, Wave_Constant);
  }
  r.Set(Reg_Gen_Mode, kind | (Gen_Mod_Src & 0x0F) << 3 | (Gen_Inv ? 0x80 : 0));

  if (!NA_AA_Mode) {
    const int64_t shape =
        Gen_MF_Fast == 0 && Gen_MF_Slow == 0 && Gen_MF_Shape != 7 ? 5 : Gen_MF_Shape & 7;
    r.Set(Reg_Gen_Wave, (static_cast<int64_t>(r.Get(Reg_Gen_Wave)) & ~0x38) | shape << 3);
  }

  const bool sinxx = Gen_Sinxx_Corr == 2 ||
                     (Gen_Sinxx_Corr == 1 && !g.pulse && !g.awg && f.SpeedButton_Sin.Down() &&
                      Ext_F_Mult == 1 && !g.noise);
  r.Set_Bit(Reg_Options, 1, sinxx);

  int64_t match;
  if (NA_AA_Mode) {
    match = Type_Mini ? 221 : 195;
  } else {
    match = Gen_Match;
    if (!sinxx) match -= 11;
    if (f.SpeedButton_BW_A2.Down() && Analog_BW_Flt) match -= 7;
  }
  r.Set(Reg_Gen_Match, match & 0xFF);
  r.Set(Reg_Aux_Out_Sel, (Gen_Extra_Sel & 7) | (Gen_Extra_Inv ? 0x10 : 0));

  if (!f.SpeedButton_GenOn.Down()) {
    if (NA_AA_Mode) {
      r.Set(Reg_Gen_Wave, 0);
    } else {
      r.Set(Reg_Gen_Mode, 0);
      r.Set(Reg_Gen_Wave, Wave_Off);
      r.Set(Reg_DDS_Start, 0);
      r.Set(Reg_DDS_Step, 0);
      r.Set(Reg_Rx_DDS_Start, 0);
      r.Set(Reg_Rx_DDS_Step, 0);
    }
    r.Set(Reg_Gen_Level_Code, Gen_Level_To_DAC_Code(0));
    r.Set(Reg_Gen_Offset, 0);
    r.Set(Reg_Gen_Ampl_mV, 0);
    // The auxiliary output may still show the pulse or the program generator.
    if (Gen_Extra_Sel != 3) {
      r.Set(Reg_Pulse_Period, 0);
      r.Set(Reg_Pulse_Width, 0);
    }
    if (Gen_Extra_Sel != 4) r.Set(Reg_AWG_Select, AWG_None);
  }

  r.Set(Reg_Freq_Adj_Code, Ppm_To_Freq_Adj_Code(Freq_Clbr * 0.01));
}

