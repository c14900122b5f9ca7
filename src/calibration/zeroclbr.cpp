/*
 * Measures the zero levels of the analog channels at seven combinations of range, offset DAC code
 * and generator load, and fills the zero calibration record from them. Button_StartClick sets up
 * the acquisition and runs Zero_Calibrate_Step once per plan entry; the step sends the settings,
 * then waits for frame ticks. Meanwhile Zero_Clbr_Take_Frame, called from the frame-hook table,
 * puts frame sums and spreads into Last_Frame under Stats_Mutex, where the step picks them up. The
 * measured points go into the record after the last step has succeeded, so a cancelled or failed
 * run leaves the former points in place.
 */
#include "calibration/zeroclbr.h"

#include <atomic>
#include <initializer_list>
#include <mutex>

#include "acquisition/clbr.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "platform/format_value.h"
#include "platform/int_convert.h"
#include "platform/ui_services.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_ZeroCalibrate* Form_ZeroCalibrate = nullptr;

namespace {

const char* Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

// The last frame the hook kept, under its lock; `serial` counts the frames kept.
struct Frame_Stats {
  uint32_t serial = 0;
  int32_t analog_count = 0;
  double sum[2] = {0, 0};
  // -1 means no spread was measured; Zero_Calibrate_Step skips a channel whose spread is negative.
  int32_t spread[2] = {-1, -1};
};
// Guards Last_Frame, so that the serial, count, sums and spreads a reader copies belong to one and
// the same frame.
std::mutex Stats_Mutex;
Frame_Stats Last_Frame;
// Opens the hook for a measurement and also tells the no-data wait that frames are expected.
std::atomic<bool> Taking_Frames{false};

Frame_Stats Take_Last_Frame() {
  std::lock_guard lock(Stats_Mutex);
  return Last_Frame;
}

// The fixed acquisition of the calibration: A1 and A2 free-running at 2 ms/div, 10000 points,
// no trigger, the generator silent, both channels at 1 V/div without attenuator, the zero
// positions in the middle and both zero shifts of the record at 0.
void Set_Up_Acquisition() {
  // Register and global values are just prepared here. The instrument gets them when the first
  // Zero_Calibrate_Step sets Settings_Changed and wakes the worker.
  Register_Image& r = Device_Register_Image;
  Acq_Run = 1;
  Acq_Single = 0;
  Record_Length = 10000;
  Time_Per_Div = 2000000;
  // 2000000 / (10000 * 5 * 0.1) = 2000000 / 5000 = 400, so the register depends on both the record
  // length and the time per division, which must be set first.
  r.Set(Reg_Timebase, static_cast<int64_t>(Time_Per_Div / (Record_Length * 5 * 0.1)));
  r.Set(Reg_Pretrig_Count, 0);
  // With no pretrigger points the whole record counts as post-trigger.
  r.Set(Reg_Post_Trig_Count, Record_Length);
  for (uint16_t a : {0xFF01, 0xFF02, 0xFF03, 0xFF04}) r.Set_Byte(a, 0);
  r.Set_Byte(0xFF20, 3);
  r.Set_Byte(0xFF21, 1);
  r.Set(Reg_A1_Supply_Corr, 0);
  r.Set(Reg_A2_Supply_Corr, 0);

  r.Set_Byte(0xFF70, 0);
  r.Set(Reg_Gen_Wave, 45);
  r.Set(Reg_DDS_Start, 0);
  r.Set(Reg_DDS_Step, 0);
  r.Set(Reg_Gen_Level_Code, Gen_Level_To_DAC_Code(0));
  r.Set(Reg_Gen_Offset, 0);
  r.Set(Reg_Gen_Ampl_mV, 0);
  r.Set(Reg_Field{0xFF80, 4}, 0);
  r.Set(Reg_Field{0xFF84, 2}, 0);
  r.Set(Reg_Field{0xFF86, 4}, 0);
  r.Set(Reg_Field{0xFF8A, 2}, 0);
  r.Set(Reg_Pulse_Period, 0);
  r.Set(Reg_Pulse_Width, 0);
  r.Set(Reg_AWG_Step, 0x0FFFFFFF);
  r.Set(Reg_AWG_Select, 2048);
  r.Set(Reg_Aux_Out_Sel, 0);

  // Both forms of the zero position mean the middle: 32768 is half of 65536, and 2048 is half of
  // 4096.
  A1_Zero = A2_Zero = 32768;
  r.Set(Reg_A1_Zero_Pos, 2048);
  r.Set(Reg_A2_Zero_Pos, 2048);
  // This changes the live record before anything has been measured, so a run that ends early
  // leaves the shifts at 0 until the opener restores its copy.
  Zero_Clbr_Block.Set(Zero_Shift, int8_t{0});
  Zero_Clbr_Block.Set(Zero_Shift_A2, int8_t{0});

  A1_Sens_uV = A2_Sens_uV = 1000000;
  r.Set(Reg_A1_Atten, 0);
  r.Set(Reg_A2_Atten, 0);
  r.Set(Reg_A1_Range, 14);
  r.Set(Reg_A2_Range, 14);
  r.Set(Reg_Options, 0x41);
  Publish_Worker_Snapshot();
}

// Both channels at one input range (1 V/div 14, 2 V/div 15, 0.5 V/div 9), attenuators out.
void Set_Range(uint8_t range, double uv_per_div) {
  // The sensitivity and the range register describe the same setting and have to change together.
  // Nothing is sent from here: the Zero_Calibrate_Step that follows publishes and wakes the
  // worker.
  A1_Sens_uV = A2_Sens_uV = uv_per_div;
  Device_Register_Image.Set(Reg_A1_Atten, 0);
  Device_Register_Image.Set(Reg_A2_Atten, 0);
  Device_Register_Image.Set(Reg_A1_Range, range);
  Device_Register_Image.Set(Reg_A2_Range, range);
}

// The generator at its 3000 mV test output, or silent.
void Set_Generator_Load(bool on) {
  Device_Register_Image.Set(Reg_Gen_Wave, on ? 63 : 45);
  Device_Register_Image.Set(Reg_Gen_Ampl_mV, on ? 3000 : 0);
}

// The hook keeps frames while a measurement waits for them, and stops whatever way it ends.
struct Taking_Frames_Scope {
  // A scope object rather than two assignments, because Zero_Calibrate_Step returns from inside
  // its loop on Cancel and the flag must drop there too.
  Taking_Frames_Scope() { Taking_Frames = true; }
  ~Taking_Frames_Scope() { Taking_Frames = false; }
};

// The debug view, when shown, lies between the instruction and the progress bar.
void Lay_Out(TForm_ZeroCalibrate& form, bool debug) {
  // Label_D occupies 50 to 94, so the bar starts at 98 with the debug view and at 54 without it.
  // The client height follows: 98 + 68 = 166 or 54 + 68 = 122.
  const int y = debug ? 98 : 54;
  form.Set_Client_Size(380, y + 68);
  form.Label_D.Set_Visible(debug);
  form.ProgressBar_ZeroClbr.Set_Bounds(12, y, 356, 18);
  form.Button_Start.Set_Bounds(12, y + 30, 80, 26);
  form.Button_OK.Set_Bounds(200, y + 30, 80, 26);
  form.Button_Cancel.Set_Bounds(288, y + 30, 80, 26);
}

std::string Please_Wait() { return Tr("Calibration, please wait...", "Калибровка, подождите..."); }

// Start is enabled again for another try. OK stays disabled, as Button_StartClick left it, so a
// failed run cannot be accepted.
void Show_Failed(TForm_ZeroCalibrate& form) {
  form.Label_Info.Set_Caption(Tr("Calibration failed.", "Калибровка не удалась."));
  form.ProgressBar_ZeroClbr.Set_Position(0);
  form.Button_Start.Set_Enabled(true);
  form.Button_Start.Set_Focus();
}

}  // namespace

void Show_Analog_Channels(TMFrm& w) {
  w.Menu_CH_A1.Set_Checked(true);
  w.Menu_CH_A2.Set_Checked(Type_Bit1 != 0);
  for (ctl::Menu_Item* item : {&w.Menu_FFT_A1, &w.Menu_FFT_A2, &w.Menu_NA, &w.Menu_AA})
    item->Set_Checked(false);
}

// Frames arriving outside a measurement are ignored and leave the serial alone. The serial is
// compared for equality only, so its wrap at 2^32 does no harm.
void Zero_Clbr_Take_Frame(const Frame_Record& info) {
  if (!Taking_Frames) return;
  std::lock_guard lock(Stats_Mutex);
  ++Last_Frame.serial;
  Last_Frame.analog_count = info.Analog_Count();
  Last_Frame.sum[0] = info.A1_Code_Sum();
  Last_Frame.sum[1] = info.A2_Code_Sum();
  Last_Frame.spread[0] = info.A1_Spread();
  Last_Frame.spread[1] = info.A2_Spread();
}

TForm_ZeroCalibrate::TForm_ZeroCalibrate()
    : ctl::Form("Form_ZeroCalibrate"),
      no_data_wait_([] { return Taking_Frames.load(); }, [this](int32_t seconds) { No_Data(seconds); }) {
  Set_Caption("Zero Calibrate");
  ctl::Place(Label_Info, *this, 12, 12, 356, 34);
  ctl::Place(Label_D, *this, 12, 50, 356, 44);
  Label_D.Font_Size = 7;  // small
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{&ProgressBar_ZeroClbr, &Button_Start,
                                                              &Button_OK, &Button_Cancel})
    c->Set_Parent(this);
  // A first layout without the debug view; FormShow repeats it according to Debug_Mode, which may
  // differ from one showing to the next.
  Lay_Out(*this, false);
  Button_Start.Set_Caption("Start");
  ctl::Make_Dialog_Buttons(Button_OK, Button_Cancel);
  Button_Start.On_Click = [this] { Button_StartClick(); };
  Button_Cancel.On_Click = [this] { Button_CancelClick(); };
  On_Show = [this] { FormShow(); };
}

// The form object is reused, so everything a former run left behind is reset here: buttons,
// captions in the current language, progress and the cancel flag.
void TForm_ZeroCalibrate::FormShow() {
  Button_Start.Set_Enabled(Device_Connected != 0);
  if (Device_Connected) Button_Start.Set_Focus();
  Button_OK.Set_Enabled(false);
  Set_Caption(Tr("Zero Calibrate", "Калибровка нуля"));
  Label_Info.Set_Caption(Tr("Disconnect everything from BNC's and press Start button.",
                            "Отключите всё от входов BNC и нажмите кнопку Старт."));
  Button_Start.Set_Caption(Tr("Start", "Старт"));
  Button_Cancel.Set_Caption(Tr("Cancel", "Отмена"));
  // 7 measurements of 20 frames make 140 steps; Zero_Calibrate_Step advances the bar by one per
  // frame it waits for.
  ProgressBar_ZeroClbr.Max = Zero_Clbr_Measurements * Zero_Clbr_Frames;
  ProgressBar_ZeroClbr.Set_Position(0);
  // A flag left from an earlier Cancel would make the cancel test of the first wait true from the
  // start.
  Cancel_Flag = 0;
  if (MFrm) {
    Show_Analog_Channels(*MFrm);
    Apply_Settings(*MFrm);
  }
  Lay_Out(*this, Debug_Mode != 0);
  if (Debug_Mode) Label_D.Set_Caption(Zero_Clbr_Debug_Text(Zero_Clbr_Block, Type_Bit1 != 0));
}

// A positive count shows the no-data text. Zero or less brings back the waiting text, but only
// while a measurement still runs, so that a result such as "Calibration OK." is not overwritten.
void TForm_ZeroCalibrate::No_Data(int32_t seconds) {
  if (seconds > 0)
    Label_Info.Set_Caption(No_Data_Text(seconds));
  else if (Taking_Frames)
    Label_Info.Set_Caption(Please_Wait());
}

void TForm_ZeroCalibrate::Button_CancelClick() {
  Cancel_Flag = 1;
  Set_Modal_Result(ctl::mrCancel);
}


bool Zero_Calibrate_Step(TForm_ZeroCalibrate& form, double& mean_a1, double& mean_a2, int32_t dac,
                         int32_t spread_limit) {
  mean_a1 = mean_a2 = 0;
  // The DAC codes go into the register image before the snapshot is published, and the flag and
  // the wake come last, so that the woken worker finds the new codes.
  Device_Register_Image.Set(Reg_A1_Offset_DAC, dac);
  Device_Register_Image.Set(Reg_A2_Offset_DAC, dac);
  Publish_Worker_Snapshot();
  Settings_Changed = 1;
  Wake_Event_Set(Thread_Wake_Event);

  const bool with_a2 = Type_Bit1 != 0;
  double sum[2] = {0, 0};
  int count[2] = {0, 0};
  // Without A2 its entry starts as done, so the final test depends on A1 alone.
  bool done[2] = {false, !with_a2};
  // Taken before the hook starts keeping frames: the frame left by the previous measurement has
  // this serial and is therefore not counted as new.
  uint32_t used_serial = Take_Last_Frame().serial;
  int32_t* const zero[2] = {&A1_Zero, &A2_Zero};
  Taking_Frames_Scope taking;
  for (int i = 0; i < Zero_Clbr_Frames; ++i) {
    // Cleared before the wait, since a tick left from the previous turn would end it at once.
    Zero_Clbr_Frame_Tick = 0;
    form.ProgressBar_ZeroClbr.Set_Position(form.ProgressBar_ZeroClbr.Position() + 1);
    // Closing the window ends the wait as Cancel does.
    const bool ticked = ui::Ui().Wait_Until([] { return Zero_Clbr_Frame_Tick != 0; },
                                            [&form] { return form.Cancel_Flag || form.Modal_Result() != ctl::mrNone; });
    // Cancel skips Show_Failed. Both means are still 0 and must not be used.
    if (!ticked) return false;
    // The first ten frames are waited for without being used, because they may still show the
    // levels from before the DAC change.
    if (i < Zero_Clbr_Settle_Frames) continue;
    const Frame_Stats f = Take_Last_Frame();
    // A tick without a frame kept (a frame dropped as inconsistent) brings nothing new.
    if (f.serial == used_serial || f.analog_count <= 0) continue;
    used_serial = f.serial;
    bool moved = false;
    for (int ch = 0; ch < (with_a2 ? 2 : 1); ++ch) {
      // With the limit 4096 a spread of 4095 is used and one of 4096 is not. The channels are
      // judged separately, so a noisy A2 does not cost A1 its frame.
      if (f.spread[ch] < 0 || f.spread[ch] >= spread_limit) continue;
      // The mean of frame means: frames averaging 32700 and 32710 give 32705, whatever the number
      // of samples in each.
      sum[ch] += f.sum[ch] / f.analog_count;
      ++count[ch];
      // The shown trace follows the measured level.
      *zero[ch] = static_cast<int32_t>(Round_To_Int(sum[ch] / count[ch]));
      done[ch] = moved = true;
    }
    // Published once per frame, after both channels, and only when a zero position was updated.
    if (moved) Publish_Worker_Snapshot();
  }
  // The count test avoids a division by zero; a channel without a usable frame keeps the mean 0.
  if (count[0] > 0) mean_a1 = sum[0] / count[0];
  if (count[1] > 0) mean_a2 = sum[1] / count[1];
  // One usable frame per needed channel is enough for success.
  if (done[0] && done[1]) return true;
  Show_Failed(form);
  return false;
}

void TForm_ZeroCalibrate::Button_StartClick() {
  // The wait inside the step keeps handling events, so an enabled Start button could begin a
  // second run within the first.
  Button_Start.Set_Enabled(false);
  Button_OK.Set_Enabled(false);
  Label_Info.Set_Caption(Please_Wait());
  ProgressBar_ZeroClbr.Set_Position(0);
  if (Debug_Mode) Label_D.Set_Caption("...");
  Set_Up_Acquisition();

  struct Measurement {
    uint8_t range;
    double uv_per_div;
    bool load;
    int32_t dac;
  };
  // P1, P2, the loaded P2, P3, P4, P5, P6.
  constexpr Measurement plan[Zero_Clbr_Measurements] = {
      {14, 1000000, false, 9000},  {14, 1000000, false, 18000}, {14, 1000000, true, 18000},
      {15, 2000000, false, 18000}, {15, 2000000, false, 36000}, {9, 500000, false, 22500},
      {9, 500000, false, 45000}};
  double mean[Zero_Clbr_Measurements][2] = {};
  uint16_t supply = 0, supply_loaded = 0;
  for (int m = 0; m < Zero_Clbr_Measurements; ++m) {
    Set_Range(plan[m].range, plan[m].uv_per_div);
    Set_Generator_Load(plan[m].load);
    if (!Zero_Calibrate_Step(*this, mean[m][0], mean[m][1], plan[m].dac, Zero_Clbr_Spread_Limit))
      return;
    // Both supply words are read right after their step, at the same range and DAC code, which
    // makes their difference the effect of the load.
    if (m == 1) supply = static_cast<uint16_t>(Vcc_Raw.load());
    if (m == 2) {
      supply_loaded = static_cast<uint16_t>(Vcc_Raw.load());
      Set_Generator_Load(false);
    }
  }

  const auto code = [](double mean) { return static_cast<uint16_t>(Round_To_Int(mean)); };
  const Clbr_Field<uint16_t> points[2][6] = {
      {Zero_A1_P1, Zero_A1_P2, Zero_A1_P3, Zero_A1_P4, Zero_A1_P5, Zero_A1_P6},
      {Zero_A2_P1, Zero_A2_P2, Zero_A2_P3, Zero_A2_P4, Zero_A2_P5, Zero_A2_P6}};
  // Skips entry 2, the loaded measurement: P3 comes from entry 3, and P6 from entry 6.
  constexpr int measurement_of_point[6] = {0, 1, 3, 4, 5, 6};
  for (int ch = 0; ch < (Type_Bit1 ? 2 : 1); ++ch) {
    for (int p = 0; p < 6; ++p) Zero_Clbr_Block.Set(points[ch][p], code(mean[measurement_of_point[p]][ch]));
    // What is stored is the loaded mean itself, not a difference; Zero_Clbr_Debug_Text subtracts
    // P2 to show the shift.
    Zero_Clbr_Block.Set(ch == 0 ? Zero_Clbr_dA1 : Zero_Clbr_dA2, code(mean[2][ch]));
  }
  Zero_Clbr_Block.Set(Zero_Clbr_V, supply);
  Zero_Clbr_Block.Set(Zero_Clbr_V_Loaded, supply_loaded);
  // Until this call the worker's copy still holds the former points.
  Publish_Worker_Snapshot();

  if (Debug_Mode) Label_D.Set_Caption(Zero_Clbr_Debug_Text(Zero_Clbr_Block, Type_Bit1 != 0));
  ProgressBar_ZeroClbr.Set_Position(ProgressBar_ZeroClbr.Max);
  Label_Info.Set_Caption(Tr("Calibration OK.", "Калибровка выполнена."));
  Button_OK.Set_Enabled(true);
  Button_Start.Set_Enabled(true);
  Button_OK.Set_Focus();
}

std::string Zero_Clbr_Debug_Text(const Clbr_Block& zero, bool with_a2) {
  const auto points = [&](const Clbr_Field<uint16_t> (&p)[6]) {
    std::string s;
    for (int i = 0; i < 6; ++i)
      s += (i ? "  P" : "P") + std::to_string(i + 1) + "= " + std::to_string(zero.Get(p[i]));
    return s;
  };
  const Clbr_Field<uint16_t> a1[6] = {Zero_A1_P1, Zero_A1_P2, Zero_A1_P3, Zero_A1_P4, Zero_A1_P5, Zero_A1_P6};
  const Clbr_Field<uint16_t> a2[6] = {Zero_A2_P1, Zero_A2_P2, Zero_A2_P3, Zero_A2_P4, Zero_A2_P5, Zero_A2_P6};
  // 6600 mV over 65536 counts is about 100.7 uV per count, so a raw supply word of 50000 shows as
  // about 5.04 V.
  const double uv_per_raw = 6600.0 / 65536 * 1000;
  const int v = zero.Get(Zero_Clbr_V), v_loaded = zero.Get(Zero_Clbr_V_Loaded);
  std::string s = points(a1) + "\r\n";
  if (with_a2) s += points(a2);
  s += "\r\n";
  s += "V = " + Format_Value_Unit(v * uv_per_raw, 1, -4, false);
  s += "  dV = " + Format_Value_Unit((v_loaded - v) * uv_per_raw, 1, -3, false);
  // The shift is signed: a loaded mean of 33000 against a P2 of 33010 gives -10.
  s += "  dA1 = " + std::to_string(int{zero.Get(Zero_Clbr_dA1)} - int{zero.Get(Zero_A1_P2)});
  if (with_a2) s += "  dA2 = " + std::to_string(int{zero.Get(Zero_Clbr_dA2)} - int{zero.Get(Zero_A2_P2)});
  return s;
}
