// The stages of Controls_To_Settings and what they hand on to each other. Internal to the
// controls_to_settings units.
#pragma once

#include <algorithm>
#include <cstdint>

#include "acquisition/register_image.h"

class TMFrm;

// Conditions and intermediate results of one pass, computed by the early stages and read by
// the later ones.
struct Pass_State {
  bool analyser_run = false;  // an analyser mode, or the generator sweeping
  bool sweep_view = false;    // the analyser sweep is on the screen
  bool trig_active = false;   // trigger on, and no analyser running
  int trig_src = 0;           // Trig_Src, limited to 0..5 (A1, A2, D1..D4)
  int time_index = -1;        // index of the time/div button down (0 = 1000 S), -1 for none
  bool strobe = false;        // equivalent-time sampling: the strobe button is down
  bool fast_digital = false;  // logic channels sampled 8 times per point
  bool one_per_pair = false;  // at most one channel on each converter pair
  bool peak_or_average = false;  // peak detect or averaging asked for (Menu_SmplPeakDet, Hi_Res)
};

// Indices into TMFrm_Controls::Time_Div_Buttons().
constexpr int Time_Index_100mS = 12;  // the slowest 13 buttons allow the recorder
constexpr int Time_Index_02mS = 20;   // from here on the analysers cannot run
constexpr int Time_Index_02uS = 29;   // from here on strobe sampling is offered
constexpr int Time_Index_01uS = 30;   // from here on logic channels need fast capture
constexpr int Time_Index_20nS = 32;   // from here on strobe sampling is chosen by itself

void Stage_Modes(TMFrm& form, Pass_State& s);       // 1
void Stage_Time_Base(TMFrm& form, Pass_State& s);   // 2
void Stage_Record(TMFrm& form, Pass_State& s);      // 3
void Stage_Vertical(TMFrm& form, const Pass_State& s);   // 4
void Stage_Trigger(TMFrm& form, const Pass_State& s);    // 5
void Stage_Generator(TMFrm& form, const Pass_State& s);  // 6

// The phase increment of a frequency in hertz, rounded.
int64_t Phase_Increment(double hz);

// A value limited to what an unsigned register field can hold.
inline int64_t Field_Clamp(Reg_Field f, int64_t value) {
  const int64_t max = f.width >= 8 ? INT64_MAX : (int64_t{1} << (8 * f.width)) - 1;
  return std::clamp<int64_t>(value, 0, max);
}
