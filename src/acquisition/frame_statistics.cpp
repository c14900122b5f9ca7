// Frame processing, stages 6 and 7: the statistics of the analog traces, the trigger fields and
// the sub-sample position of the trigger.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "acquisition/frame_hooks.h"
#include "acquisition/frame_settings.h"
#include "acquisition/frame_stages.h"
#include "acquisition/register_image.h"
#include "acquisition/sinc.h"
#include "acquisition/worker_snapshot.h"
#include "platform/int_convert.h"
#include "window_state/settings_globals.h"

namespace {

struct Channel_Sums {
  double sum = 0, sum_sq = 0;
  int32_t spread = -1;  // -1: no sample to measure
};

// Adds up a channel over its first count points, each point weighing as the average of its minimum
// and maximum. The pair (100, 104) adds 102 to sum and 10408 to sum_sq; where both are equal this
// is the plain sum. Points without samples add nothing.
Channel_Sums Sum_Channel(const Trace_Set& traces, Channel ch, int32_t count) {
  Channel_Sums r;
  const int32_t* lo = traces.Min(ch).data();
  const int32_t* hi = traces.Max(ch).data();
  int64_t sum = 0;
  double sum_sq = 0;
  int32_t smallest = INT32_MAX, largest = INT32_MIN;
  bool any = false;
  for (int32_t i = 0; i < count; ++i) {
    if (lo[i] == No_Sample || hi[i] == No_Sample) continue;  // a channel the frame lacks
    any = true;
    sum += int64_t{lo[i]} + hi[i];
    // The squares need 64 bits: 65535 squared is already past INT32_MAX.
    sum_sq += static_cast<double>(int64_t{lo[i]} * lo[i]) + static_cast<double>(int64_t{hi[i]} * hi[i]);
    smallest = std::min(smallest, lo[i]);
    largest = std::max(largest, hi[i]);
  }
  r.sum = static_cast<double>(sum) / 2;
  r.sum_sq = sum_sq / 2;
  // A flat trace gives 0, so -1 stays distinct as the mark for no samples.
  if (any) r.spread = static_cast<int32_t>(std::min<int64_t>(int64_t{largest} - smallest, INT32_MAX));
  return r;
}

// Limits a trigger level to 0..65536 before the conversion. NaN fails both range tests and is
// caught by the third.
int32_t Level_Code(double level) {
  if (level > 65536) return 65536;
  if (level < 0) return 0;
  if (!(level >= 0)) return 32768;  // no number: the middle, as for a logic source
  return static_cast<int32_t>(Round_To_Int(level));
}

// First j in 1..15 where the oversampled trigger line goes from low to high; 16 when it does not.
int Logic_Edge(uint16_t w) {
  // Bit 0 has no predecessor, so the search starts at 1: 0x00F0 gives 4, while all zeros or all
  // ones give 16.
  for (int j = 1; j <= 15; ++j)
    if (((w >> j) & 1) && !((w >> (j - 1)) & 1)) return j;
  return 16;
}

int32_t Round_Shift(double hundredths) {
  const int64_t v = Round_To_Int(hundredths);
  // INT64_MIN marks a value that could not be converted; it must be caught before the clamp, which
  // would turn it into a huge negative shift.
  if (v == INT64_MIN) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// How far between y0 and y1 the level lies, as the crossing's fraction of a step.
double Fraction(double y0, double y1, bool falling, double low, double high) {
  // Rising from 33000 to 34000 with high at 33250 gives 0.25. Equal samples have no slope to
  // divide by and give 0.
  const double d = std::fabs(y1 - y0);
  if (d == 0) return 0;
  return falling ? (y0 - low) / d : (high - y0) / d;
}

}  // namespace

// Runs after the record fields and traces are set, since it reads the analog count, overdrive
// flags and Recon_State. Set_Sub_Sample_Trigger in turn needs the source and channel mask stored
// here.
void Set_Frame_Statistics(const Frame_Layout& f, const uint8_t* t, const Frame_Settings& s,
                          const Trace_Set& traces, Frame_Record& info) {
  const bool analyser = t[4] & 0x04;
  info.Set_A1_Spread(-1);
  info.Set_A2_Spread(-1);
  info.Set_A1_Zero_Level(s.A1_Zero);
  info.Set_A2_Zero_Level(s.A2_Zero);
  const int32_t count = std::min(info.Analog_Count(), Trace_Set::Length);
  if (count > 0) {
    const Channel_Sums a1 = Sum_Channel(traces, Channel::A1, count);
    const Channel_Sums a2 = Sum_Channel(traces, Channel::A2, count);
    info.Set_A1_Code_Sum(a1.sum);
    info.Set_A1_Code_Sum_Sq(a1.sum_sq);
    info.Set_A2_Code_Sum(a2.sum);
    info.Set_A2_Code_Sum_Sq(a2.sum_sq);
    if (!info.A1_Overdriven() && !analyser) info.Set_A1_Spread(a1.spread);
    if (!info.A2_Overdriven() && !analyser) info.Set_A2_Spread(a2.spread);
  }
  // Also without samples: such a frame restarts the system calibration's block.
  Run_Frame_Hooks(Frame_Hook_Slot::Sys_Clbr_Adc, Frame_Hook_Slot::Sys_Clbr_Adc, info);

  info.Set_Info_Dev_Type(Get_U16(t + trailer::Device_Type));
  int32_t mask = 0;
  // Logic channels come in pairs, so A1 with the first logic group gives 1 + 4 + 8 = 13. An
  // analyser frame keeps 0.
  if (!analyser)
    mask = (f.a1 ? 1 : 0) | (f.a2 ? 2 : 0) | (f.d12 ? 4 | 8 : 0) | (f.d34 ? 16 | 32 : 0);
  info.Set_Data_Channel_Mask(mask);

  const uint8_t status = t[trailer::Status];
  info.Set_TV_Standard((status & 0x08) ? 1 : (status & 0x10) ? 2 : 0);
  info.Set_TV_Channel((t[1] & 7) + 1);
  info.Set_Trig_Source_Used(0);
  info.Set_Trig_Event_Count(0);
  info.Set_Trig_Event_Kind(0);
  info.Set_TV_Line(0);
  if ((t[2] & 0x80) && !(status & 0x04)) {
    info.Set_Trig_Source_Used(info.TV_Channel());
    // In state 2 the trigger source is still recorded, but event count, kind and line stay at the
    // zeros set above.
    if (info.Recon_State() != 2) {
      uint32_t duration = Get_U32(t + trailer::Event_Time);
      const bool a = t[2] & 0x20, b = t[2] & 0x40;
      const int32_t kind = !a && !b ? 1 : a && !b ? 2 : a && b ? 3 : 4;
      if (kind == 3 && !(t[3] & 0x03)) duration = 0;  // a runt without a measured width
      info.Set_Trig_Event_Count(duration);
      info.Set_Trig_Event_Kind(kind);
      if (t[3] & 0x20) info.Set_TV_Standard(3);
      info.Set_TV_Line(Get_U16(t + trailer::Tv_Line));
    }
  }

  const int32_t source = info.Trig_Source_Used();
  info.Set_Trig_Level_Used(source == 1   ? Level_Code(s.Trig_Lev_A1)
                           : source == 2 ? Level_Code(s.Trig_Lev_A2)
                                         : 32768);
  // Counts on from the serial info already holds, so running this stage twice on one frame would
  // advance it twice.
  info.Set_Acq_Frame_Serial(info.Acq_Frame_Serial() + 1);
}

void Set_Sub_Sample_Trigger(const Frame_Layout& f, const uint8_t* t, const Worker_Snapshot& snap,
                            const Trace_Set& traces, Frame_Record& info) {
  int32_t shift = 0;  // hundredths of a sample
  const int32_t source = info.Trig_Source_Used();
  const bool falling = t[1] & 0x10;
  // 5000 ps is what Set_Record_Fields makes of a trailer count of 1. At other periods, or without
  // a trigger source, the shift stays 0.
  if (info.Sample_Period_Ps() == 5000 && source > 0) {
    // Times 256 brings the 8-bit samples to the 16-bit scale of the traces; the register
    // thresholds below are scaled alike.
    const double before = t[trailer::Trig_Sample_Before] * 256.0;
    const double after = t[trailer::Trig_Sample_After] * 256.0;
    if (source > 2) {
      uint16_t w = Get_U16(t + trailer::Trig_Sample_Before);
      // Inverted, a falling edge looks like the rising one Logic_Edge searches for.
      if (falling) w ^= 0xFFFF;
      // The edge lies midway between bits j - 1 and j, and eight bits span one sample: j = 4 gives
      // 100 * 3.5 * 0.125 = 43.75 before rounding.
      shift = Round_Shift(100 * (Logic_Edge(w) - 0.5) * 0.125);
    } else {
      const bool a1 = source == 1;
      const double low = 256.0 * static_cast<double>(snap.regs.Get(a1 ? Reg_A1_Trig_Low : Reg_A2_Trig_Low));
      const double high = 256.0 * static_cast<double>(snap.regs.Get(a1 ? Reg_A1_Trig_High : Reg_A2_Trig_High));
      const bool has_data = info.Data_Channel_Mask() & (a1 ? 1 : 2);
      const auto trace = traces.Min(a1 ? Channel::A1 : Channel::A2);
      const int pre = static_cast<int>(snap.regs.Get(Reg_Pretrig_Count));
      bool interpolated = false;
      if (has_data) {
        // Tenths of a sample from the sample before the trigger until the level is passed.
        double y0 = before, y = after;
        int s = 0;
        interpolated = true;
        for (; s < 9; ++s) {
          const int32_t v = Sinc_Interpolate(trace, pre, s + 1, info.Acq_Frame_Points());
          if (v == No_Sample) {
            interpolated = false;  // the record has no samples there
            break;
          }
          y = v;
          // On leaving here, y0 and y enclose the crossing, because y0 only moves on after a step
          // that has not passed the level.
          if (falling ? y < low : y > high) break;
          y0 = y;
        }
        // s whole tenths plus the fraction of the next: s = 3 and 0.4 give 30 + 4 = 34. If none of
        // the nine steps passes the level, y0 equals y, Fraction returns 0 and the shift is 90.
        if (interpolated) shift = Round_Shift(10 * Fraction(y0, y, falling, low, high)) + 10 * s;
      }
      // Falls back to a straight line between the two trailer samples: 25600 to 35840 with high at
      // 30720 gives 50.
      if (!interpolated) shift = Round_Shift(100 * Fraction(before, after, falling, low, high));
    }
  }
  info.Set_Chan_Shift(Channel::A1, shift);
  info.Set_Chan_Shift(Channel::A2, shift);
  // Packed logic has eight samples per point, so 34 hundredths of a point become 272 of a logic
  // sample.
  const int32_t logic_shift = f.packed ? Round_Shift(shift * 8.0) : shift;
  for (Channel ch : {Channel::D1, Channel::D2, Channel::D3, Channel::D4}) info.Set_Chan_Shift(ch, logic_shift);
  info.Set_Info_Soft_Ver(SOFT_VER);
}
