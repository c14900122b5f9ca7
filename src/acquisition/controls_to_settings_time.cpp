// Stages 2 and 3: time per division, strobe sampling, channel use, record length, time base
// and the pre- and post-trigger counts.
#include <algorithm>
#include <array>

#include "acquisition/controls_to_settings.h"
#include "acquisition/controls_to_settings_stages.h"
#include "platform/int_convert.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// Nanoseconds per division of the time/div buttons, slowest first.
constexpr std::array<int64_t, 36> Time_Div_Ns = {
    1000000000000, 500000000000, 200000000000, 100000000000, 50000000000, 20000000000,
    10000000000,   5000000000,   2000000000,   1000000000,   500000000,   200000000,
    100000000,     50000000,     20000000,     10000000,     5000000,     2000000,
    1000000,       500000,       200000,       100000,       50000,       20000,
    10000,         5000,         2000,         1000,         500,         200,
    100,           50,           20,           10,           5,           2};

// With no button down the fastest setting applies.
constexpr int64_t Time_Div_None_Ns = 2;

int64_t Ceil_Div(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

int64_t Time_Div_Button_Ns(int i) {
  return i >= 0 && i < static_cast<int>(Time_Div_Ns.size()) ? Time_Div_Ns[static_cast<size_t>(i)] : 0;
}

void Stage_Time_Base(TMFrm& f, Pass_State& s) {
  const auto buttons = f.Time_Div_Buttons();
  const auto down = std::find_if(buttons.begin(), buttons.end(),
                                 [](const ctl::Speed_Button* b) { return b->Down(); });
  s.time_index = down == buttons.end() ? -1 : static_cast<int>(down - buttons.begin());
  Time_Per_Div = s.time_index < 0 ? Time_Div_None_Ns : Time_Div_Ns[s.time_index];
  const auto from = [&](int index) { return s.time_index >= index; };

  Recorder_Allowed = s.time_index >= 0 && s.time_index <= Time_Index_100mS && !s.trig_active;

  const bool strobe_offered = from(Time_Index_02uS) && !s.analyser_run;
  f.SpeedButton_Strobo.Set_Visible(strobe_offered);
  if (!strobe_offered) Strobo_Mode = 0;

  const bool logic_on = f.Menu_CH_D1.Checked() || f.Menu_CH_D2.Checked() ||
                        f.Menu_CH_D3.Checked() || f.Menu_CH_D4.Checked();
  if (!Strobo_Mode) {
    const bool a2_free = Type_Bit1 ? !f.Menu_CH_GEN.Checked() : !f.Menu_CH_A2.Checked();
    f.SpeedButton_Strobo.Set_Down(from(Time_Index_20nS) && !logic_on && !s.analyser_run &&
                                  a2_free);
  }
  s.strobe = f.SpeedButton_Strobo.Down();

  const bool fast_base = (s.time_index == Time_Index_02uS && !f.Menu_Smpl_2000.Checked()) ||
                         from(Time_Index_01uS);
  s.fast_digital = fast_base && logic_on && !s.strobe;

  f.SpeedButton_TPLUS.Set_Enabled(!s.strobe);
}

void Stage_Record(TMFrm& f, Pass_State& s) {
  Register_Image& r = Device_Register_Image;
  r.Set(Reg_Trig_Flags, 0);
  r.Set(Reg_Sampling, 0);
  r.Set(Reg_Capture_En, 0);

  // A channel is captured when shown, when it is the trigger source, and always for the
  // analysers.
  const auto used = [&](const ctl::Menu_Item& shown, int src) {
    return shown.Checked() || (s.trig_active && s.trig_src == src) || NA_AA_Mode;
  };
  const bool a1 = used(f.Menu_CH_A1, 0);
  const bool a2 = ((f.Menu_CH_A2.Checked() || (s.trig_active && s.trig_src == 1)) && !s.strobe) ||
                  NA_AA_Mode;
  const bool d1 = used(f.Menu_CH_D1, 2), d2 = used(f.Menu_CH_D2, 3);
  const bool d3 = used(f.Menu_CH_D3, 4), d4 = used(f.Menu_CH_D4, 5);
  const bool d12 = d1 || d2, d34 = d3 || d4;
  s.one_per_pair = !((a1 && a2) || (d12 && d34));

  r.Set_Bit(Reg_Capture_En, 0, a1);
  r.Set_Bit(Reg_Capture_En, 1, a2);
  r.Set_Bit(Reg_Capture_En, 2, d12);
  r.Set_Bit(Reg_Capture_En, 3, d34);
  r.Set_Bit(Reg_Trig_Flags, 0, s.one_per_pair);
  r.Set_Bit(Reg_Trig_Flags, 1, a2);
  r.Set_Bit(Reg_Trig_Flags, 2, d34);

  Record_Length = f.Menu_Smpl_2000.Checked()    ? 2000
                  : f.Menu_Smpl_5000.Checked()  ? 5000
                  : f.Menu_Smpl_10000.Checked() ? 10000
                  : f.Menu_Smpl_20000.Checked() ? 20000
                  : s.one_per_pair              ? 40000
                                                : 20000;
  if (s.strobe) Record_Length = std::max(Record_Length, 5000);
  if (s.fast_digital) {
    r.Set_Bit(Reg_Capture_En, 4, true);
    Record_Length /= 8;
    r.Set_Bit(Reg_Sampling, 0, true);
  }
  if (s.strobe) r.Set_Bit(Reg_Capture_En, 5, true);

  r.Set(Reg_AD_Match, AD_Match);

  // The sample period in 5 ns steps that puts ten divisions into the record; peak detection
  // and averaging take two converter samples a point. 15 ns is not a period the instrument
  // has.
  const bool paired = s.peak_or_average || NA_AA_Mode;
  int64_t k = Ceil_Div(10 * Time_Per_Div, 5 * int64_t{Record_Length});
  if (k > 1 && paired) k = Ceil_Div(20 * Time_Per_Div, 5 * int64_t{Record_Length});
  if (k == 3) k = 4;
  r.Set(Reg_Timebase, k);

  double per_div = static_cast<double>(Time_Per_Div) / (5.0 * static_cast<double>(k));
  if (paired && k > 1) per_div *= 2;

  // A pre-trigger position from a settings file beyond the screen is limited to it, so that
  // the post-trigger count stays positive.
  Trig_Pre = std::clamp(Trig_Pre, 0, 9);
  int64_t pre = 0;
  if (s.analyser_run) pre = 0;
  else if (Time_Per_Div == Time_Div_None_Ns) pre = 2;
  else pre = std::clamp<int64_t>(Round_To_Int(Trig_Pre * per_div), 0, Record_Length - 1);
  r.Set(Reg_Pretrig_Count, pre);
  r.Set(Reg_Post_Trig_Count, Record_Length - pre);
}
