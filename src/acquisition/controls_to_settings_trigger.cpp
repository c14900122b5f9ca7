// Stage 5: trigger source, edge and auto mode, the run and roll bits, frame pacing, sampling
// mode bits, logic thresholds, noise-reject windows, the additional (T+) conditions, the
// frequency meter and the trace drawing mode.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "acquisition/clbr.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/controls_to_settings_stages.h"
#include "acquisition/sc_thread.h"
#include "platform/int_convert.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// Half widths of the noise-reject window for Trig_Hyst 0..9 ("Off", "0.1 Div" .. "3.5 Div").
constexpr std::array<int32_t, 10> Trig_Band_Of_Hyst = {0, 2, 3, 8, 16, 24, 32, 40, 48, 56};

// Trig_Mode values.
enum : int32_t {
  Mode_Pulse_Time = 1, Mode_Period = 2, Mode_Runt = 3, Mode_Slew = 4, Mode_Count_Time = 5,
  Mode_Count_Pattern = 6, Mode_Video = 10
};

// A trigger level (16-bit sample code) as an 8-bit level; a level that is not a number is
// taken as the middle of the screen.
int Level_Byte(double level) {
  if (std::isnan(level)) return 128;
  if (level / 256 > 255) return 255;
  if (level < 0) return 0;
  return static_cast<int>(Round_To_Int(level / 256));
}

// The window of a level: its lower bound never below 1, its upper never above 255.
void Set_Window(Reg_Field low, Reg_Field high, int level) {
  Register_Image& r = Device_Register_Image;
  r.Set(low, level <= Trig_Band ? 1 : level - Trig_Band);
  r.Set(high, level + Trig_Band > 255 ? 255 : level + Trig_Band);
}

// A threshold given in 10 mV steps as a DAC code.
int32_t Threshold_Code(int32_t steps) {
  const int64_t mV = int64_t{steps} * 10;
  return Thresh_To_DAC_Code(static_cast<int32_t>(std::clamp<int64_t>(
      mV, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

// A time condition value in 5 ns units: 10^Trig_Tmult x the setting.
int64_t Condition_Time(int32_t value) {
  return Field_Clamp(Reg_T_Min, Trunc_Saturate(std::pow(10.0, Trig_Tmult) * value));
}

}  // namespace

void Stage_Trigger(TMFrm& f, const Pass_State& s) {
  Register_Image& r = Device_Register_Image;
  const bool strobe = s.strobe;

  if (f.Menu_WPS_8.Checked()) r.Set(Reg_Frame_Pacing, 125);
  else if (f.Menu_WPS_15.Checked()) r.Set(Reg_Frame_Pacing, 66);
  else if (f.Menu_WPS_24.Checked()) r.Set(Reg_Frame_Pacing, 41);
  else if (f.Menu_WPS_40.Checked()) r.Set(Reg_Frame_Pacing, 25);
  else if (f.Menu_WPS_NO_LIM.Checked()) r.Set(Reg_Frame_Pacing, 0);

  r.Set(Reg_Acq_Mode, 0);
  r.Set(Reg_Run_Control, 0);
  r.Set_Bit(Reg_Run_Control, 0, Acq_Run || Acq_Single);

  uint8_t mode = static_cast<uint8_t>(s.trig_src & 7);
  if (f.SpeedButton_TrigEdge.Down()) mode |= 0x10;
  if (f.SpeedButton_Auto.Down() || strobe) mode |= 0x20;
  if (strobe) r.Set_Bit(Reg_Sampling, 1, true);

  const int64_t timebase = static_cast<int64_t>(r.Get(Reg_Timebase));
  if (timebase > 1) {
    if (f.Menu_SmplPeakDet.Checked() && !NA_AA_Mode) mode |= 0x80;
    if (f.Menu_Smpl_Hi_Res.Checked() || NA_AA_Mode) mode |= 0x40;
    if (NA_AA_Mode) r.Set_Bit(Reg_Sampling, 2, true);
  }
  const int log2 = std::bit_width(static_cast<uint64_t>(std::max<int64_t>(timebase, 1))) - 1;
  r.Set(Reg_Timebase_Log2, std::min(log2, 24));

  r.Set(Reg_D_Thresh_1, Threshold_Code(Trig_D123_Lev));
  r.Set(Reg_D_Thresh_2, Threshold_Code(Trig_D4_Lev));

  Lenta_Mode = s.sweep_view ? 0 : f.Menu_Lenta.Checked();

  if (Recorder_Allowed) {
    if (!f.SpeedButton_Sngl.Down()) mode |= 0x08;
    r.Set_Bit(Reg_Run_Control, 2, true);
  }
  r.Set(Reg_Acq_Mode, mode);

  r.Set_Bit(Reg_Trig_Flags, 7, s.trig_active);
  r.Set_Bit(Reg_Run_Control, 1, s.one_per_pair);

  if (Trig_Hyst >= 0 && Trig_Hyst < static_cast<int32_t>(Trig_Band_Of_Hyst.size()))
    Trig_Band = Trig_Band_Of_Hyst[Trig_Hyst];

  Set_Window(Reg_A1_Trig_Low, Reg_A1_Trig_High, NA_AA_Mode ? 128 : Level_Byte(Trig_Lev_A1));
  Set_Window(Reg_A2_Trig_Low, Reg_A2_Trig_High, Level_Byte(Trig_Lev_A2));

  r.Set(Reg_Trig_Detail, 0);
  r.Set(Reg_Reserved_FF1E, 0);
  r.Set(Reg_Event_Count, 1);
  r.Set(Reg_Level_Mask, 0);
  r.Set(Reg_Level_Pattern, 0);

  bool pattern_elsewhere = false;
  for (int k = 0; k < 6; ++k)
    pattern_elsewhere |= ((Trig_Lev_Mask >> k) & 1) && k != s.trig_src;

  if (Trig_Mode == Mode_Period || Trig_Mode == Mode_Runt || Trig_Mode == Mode_Video)
    r.Set_Bit(Reg_Trig_Flags, 5, true);
  if (Trig_Mode == Mode_Runt || Trig_Mode == Mode_Slew) r.Set_Bit(Reg_Trig_Flags, 6, true);

  // The additional conditions; without them the time registers keep their last values.
  if (f.SpeedButton_TPLUS.Down() && !strobe) {
    const int64_t count = Field_Clamp(Reg_Event_Count, Trig_Extra_N);
    bool condition = true;
    if (Trig_Mode >= Mode_Pulse_Time && Trig_Mode <= Mode_Count_Time) {
      if (Trig_T_Mode == 1) {
        r.Set_Bit(Reg_Trig_Flags, 3, true);
        r.Set_Bit(Reg_Trig_Flags, 4, true);
      } else if (Trig_T_Mode == 2) {
        r.Set_Bit(Reg_Trig_Flags, 3, true);
      }
      r.Set(Reg_T_Min, Condition_Time(Trig_Tmin));
      r.Set(Reg_T_Max, Condition_Time(Trig_Tmax));
      if (Trig_Mode == Mode_Runt)
        r.Set_Bit(Reg_Trig_Detail, f.SpeedButton_TrigEdge.Down() ? 1 : 0, true);
      if (Trig_Mode == Mode_Count_Time && Trig_T_Mode != 0) {
        r.Set_Bit(Reg_Trig_Detail, 5, true);
        r.Set(Reg_Event_Count, count);
      }
    } else if (Trig_Mode == Mode_Count_Pattern) {
      r.Set_Bit(Reg_Trig_Detail, 5, true);
      r.Set_Bit(Reg_Trig_Detail, 6, true);
      if (pattern_elsewhere) r.Set(Reg_Event_Count, count);
    } else if (Trig_Mode == Mode_Video) {
      r.Set_Bit(Reg_Trig_Detail, 4, true);
      r.Set(Reg_Event_Count, count);
    } else {
      condition = false;
    }
    if (condition) {
      r.Set(Reg_Level_Mask, Trig_Lev_Mask & 0xFF);
      r.Set(Reg_Level_Pattern, Trig_Levels & 0xFF);
    }
  }

  uint8_t meter = 0;
  if (!f.Menu_FM_Off.Checked()) {
    if (f.Menu_FM_A1.Checked()) meter = 1;
    else if (f.Menu_FM_A2.Checked()) meter = 2;
    else if (f.Menu_FM_D1.Checked()) meter = 3;
    else if (f.Menu_FM_D2.Checked()) meter = 4;
    else if (f.Menu_FM_D3.Checked()) meter = 5;
    else if (f.Menu_FM_D4.Checked()) meter = 6;
    else if (f.Menu_FM_D34.Checked()) meter = 7;
    else if (f.Menu_FM_TRIG.Checked()) meter = static_cast<uint8_t>(8 + s.trig_src);
  }
  if (f.Menu_FM_Period.Checked()) meter |= 0x10;
  r.Set(Reg_Freq_Meter_Src, meter);

  if (f.Menu_Dots.Checked()) Draw_Mode = 0;
  else if (f.Menu_Vectors.Checked()) Draw_Mode = 1;
  else if (f.Menu_Sinxx.Checked()) Draw_Mode = 2;
}
