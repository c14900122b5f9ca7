/*
 * Runs the sweep behind the LC meter dialog: it programs the generator and input A1 for one test
 * step after another and sums amplitude and phase over several frames. The dialog's handlers load
 * the step tables and raise Lc_Meter_Run; from then on arriving frames drive the sequence.
 * Lc_Meter_Step takes the DFT on the acquisition worker, then Lc_Meter_Frame on the GUI thread
 * settles, changes range or accumulates, and hands a finished sweep to Lc_Meter_Evaluate. New
 * settings are written to the register image before Send_Lc_Settings, and frames are dropped while
 * Settings_Changed is set. Start becomes available only after a successful calibration.
 */
#include "calibration/lcmeter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "acquisition/clbr.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "calibration/zeroclbr.h"
#include "platform/int_convert.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_LCMeter* Form_LCMeter = nullptr;

std::array<int32_t, Lc_Steps> Lc_Test_Freqs = {10,    40,     100,    400,     1000,    4000,    10000,
                                                40000, 100000, 400000, 1000000, 4000000, 10000000};
int32_t Lc_Freq_Count = Lc_Steps;
double Lc_Test_Ampl_V = 1.0;
std::array<double, Lc_Steps> Lc_Gen_Ampl_V = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
std::array<int32_t, Lc_Steps> Lc_Range_Table = {5000,    10000,   20000,   50000,   100000,
                                                200000,  500000,  1000000, 2000000, 2000000,
                                                2000000, 2000000, 2000000};
double Lc_Rg = 50.0;
std::atomic<uint8_t> Lc_Meter_Run{0};
std::atomic<int32_t> Lc_Settle{0};
std::atomic<uint8_t> Lc_Setup_Pending{1};
uint8_t Lc_Clbr_Mode = 0;
uint8_t Lc_Self_C = 0;
uint8_t Lc_Low_Cap_Mode = 0;
int32_t Lc_Freq_Index = 0;
std::atomic<int32_t> Lc_Frame_Count{0};
double Lc_Amp_Sum = 0, Lc_Phase_Sum = 0;
std::array<double, Lc_Steps> Lc_Freq_Amp{}, Lc_Freq_Phase{}, Lc_Phase_Corr{}, Lc_Ref_Amp{};

namespace {

constexpr double Two_Pi = 2 * std::numbers::pi;
constexpr int32_t Lc_Record_Length = 10000;
constexpr int32_t Lc_Lowest_Auto_Range = 5000;     // uV/div
constexpr int32_t Lc_Highest_Range = 2000000;      // uV/div
constexpr double Lc_Range_Down_Spread = 19660.8;   // 0.6 x 32768 codes

// The input ranges, most sensitive first.
constexpr Lc_Range Ranges[] = {{500, 2, 15},      {1000, 2, 13},     {2000, 2, 12},
                               {5000, 2, 9},      {10000, 2, 0},     {20000, 3, 0},
                               {50000, 6, 0},     {100000, 7, 0},    {200000, 10, 0},
                               {500000, 9, 0},    {1000000, 14, 0},  {2000000, 15, 0}};
constexpr int Range_Count = static_cast<int>(std::size(Ranges));
constexpr int First_Auto_Row = 3;  // 5000 uV/div

int Row_Of(int32_t uv) {
  for (int i = 0; i < Range_Count; ++i)
    if (Ranges[i].uV_per_div == uv) return i;
  return -1;
}

// What the worker knows of the current step for its DFT: test-signal periods per sample.
std::atomic<double> Cycles_Per_Sample{0};

// The LC meter's settings go to the instrument: the worker's snapshot first, then the request.
void Send_Lc_Settings() {
  Publish_Worker_Snapshot();
  Settings_Changed = 1;
  Wake_Event_Set(Thread_Wake_Event);
}

// The offset DAC for A1_Zero at the range and attenuator in the register image.
void Set_A1_Offset() {
  // Range and attenuator are read back from the image, so both must be written there before this
  // runs.
  Register_Image& r = Device_Register_Image;
  const auto range = static_cast<uint8_t>(r.Get(Reg_A1_Range));
  const auto atten = static_cast<uint8_t>(r.Get(Reg_A1_Atten) & 15);
  r.Set(Reg_A1_Offset_DAC, Zero_Level_To_DAC_A1(A1_Zero, range, atten));
}

void Set_A1_Range(const Lc_Range& row) {
  Register_Image& r = Device_Register_Image;
  A1_Sens_uV = row.uV_per_div;
  r.Set(Reg_A1_Range, row.range);
  r.Set(Reg_A1_Atten, row.atten);
  Set_A1_Offset();
}

void Set_Test_Frequencies() {
  for (int i = 0; i < Lc_Steps; ++i) Lc_Test_Freqs[i] = Lc_Default_Freq(i);
}

// Spreads one period over ten divisions, in nanoseconds: 10 Hz gives 10000000 ns per division, so
// ten divisions last 0.1 s. The faster steps reach the shortest time base and fit more periods in
// the record, 20 of them at 400 kHz.
int64_t Time_Per_Div_For(int32_t f) { return static_cast<int64_t>(1e8 / f); }

const char* Text(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

}  // namespace

// The integer divisions pair the steps by decade: i = 4 gives 10 x 10^2 = 1000 Hz, i = 5 gives 40
// x 10^2 = 4000 Hz, and the last step, 12, gives 10 MHz.
int32_t Lc_Default_Freq(int i) {
  if (i % 2 == 0) return static_cast<int32_t>(10 * std::pow(10.0, i / 2));
  return static_cast<int32_t>(40 * std::pow(10.0, (i - 1) / 2));
}

Lc_Range Lc_Range_Row(int32_t uv) {
  const int row = Row_Of(uv);
  return row >= 1 ? Ranges[row] : Ranges[0];
}

// On false `out` is left untouched. 1000 jumps straight to the 5000 row, 20000 gives 50000, and
// 2000000 is refused because no row follows it; an unlisted value from 5000 up is refused through
// Row_Of's -1.
bool Lc_Range_Up(int32_t uv, Lc_Range& out) {
  if (uv < Lc_Lowest_Auto_Range) {
    out = Ranges[First_Auto_Row];
    return true;
  }
  const int row = Row_Of(uv);
  if (row < First_Auto_Row || row + 1 >= Range_Count) return false;
  out = Ranges[row + 1];
  return true;
}

// The test refuses the first automatic row, the more sensitive rows before it and the -1 of an
// unlisted value, so 10000 gives 5000 and 5000 gives nothing.
bool Lc_Range_Down(int32_t uv, Lc_Range& out) {
  const int row = Row_Of(uv);
  if (row <= First_Auto_Row) return false;
  out = Ranges[row - 1];
  return true;
}

int64_t Lc_DDS_Word(int32_t f_hz) {
  return static_cast<int64_t>(f_hz * 1.000005 * Phase_Per_Hz + 0.5);
}

// Rounds up so that the record covers at least ten divisions: for 10000 samples, 25000 ns per
// division gives 250000 / 50000 = 5, and 2500 gives 0.5, raised to 1. A result of 3 becomes 4. The
// max() keeps a zero record length from dividing by zero.
int64_t Lc_Timebase(int64_t time_per_div, int32_t record_length) {
  const int64_t num = 10 * time_per_div, den = int64_t{5} * std::max(1, record_length);
  int64_t tb = num / den + (num % den != 0 ? 1 : 0);
  if (tb == 3) tb = 4;
  return tb;
}

void Lc_Meter_Set_Freq(TForm_LCMeter&, int i) {
  Register_Image& r = Device_Register_Image;
  const int32_t f = Lc_Test_Freqs[i];
  const double a = Lc_Gen_Ampl_V[i];
  r.Set(Reg_DDS_Start, Lc_DDS_Word(f));
  r.Set(Reg_DDS_Step, 0);
  r.Set(Reg_Gen_Wave, 0);
  r.Set(Reg_Gen_Mode, 0);
  // The level is half the peak-to-peak amplitude, negated: 1.0 Vpp is passed as -500000, while the
  // amplitude register below takes the full 1000 mV.
  r.Set(Reg_Gen_Level_Code, Gen_Level_To_DAC_Code(static_cast<int32_t>(-500000 * a)));
  r.Set(Reg_Gen_Ampl_mV, static_cast<int64_t>(1000 * a));
  if (Lc_Self_C) Set_A1_Range(Lc_Range_Row(Lc_Range_Table[i]));
  const int64_t tb = Lc_Timebase(Time_Per_Div, Record_Length);
  r.Set(Reg_Timebase, tb);
  // One sample lasts 5 x tb ns, so 10 Hz with tb = 2000 gives 0.0001 period per sample, or one
  // period in 10000 samples. The worker finds its DFT bin from this value without reading the
  // register image.
  Cycles_Per_Sample = 5.0 * static_cast<double>(tb) * f * 1e-9;
}

Lc_Dft Lc_Single_Bin_Dft(const int32_t* s, int32_t n, int64_t k) {
  Lc_Dft d;
  // The bin is stored as asked, before its reduction modulo n, because Lc_Meter_Frame compares it
  // with its own bin to see whether the transform is usable.
  d.k = k;
  if (n <= 0) return d;
  // The angle of each sample straight from k j mod N: exact, and small for sin and cos.
  const int64_t kn = ((k % n) + n) % n;
  const double step = Two_Pi / n;
  double re = 0, im = 0;
  int64_t m = 0;
  for (int32_t j = 0; j < n; ++j) {
    double sn, cs;
    sincos(step * static_cast<double>(m), &sn, &cs);
    re += s[j] * cs;
    im += s[j] * sn;
    m += kn;
    if (m >= n) m -= n;
  }
  d.re = re;
  d.im = im;
  return d;
}

// ---- The dialog ------------------------------------------------------------------------------

namespace {

void Place_With_Caption(ctl::Control& c, ctl::Container& parent, int left, int top, int width, int height,
                        const char* caption = "") {
  ctl::Place(c, parent, left, top, width, height);
  c.Set_Caption(caption);
}

}  // namespace

TForm_LCMeter::TForm_LCMeter()
    : ctl::Form("Form_LCMeter"), no_data_wait_([] { return Lc_Meter_Run != 0; }, No_Data_Line(Label_No_Data)) {
  Set_Caption("LC Meter");
  Set_Client_Size(433, 380);
  Set_Font({"Tahoma", 0, false});
  Place_With_Caption(Memo_Info, *this, 8, 8, 417, 236);
  Memo_Info.Set_Font({"Courier New", 11, true});
  Memo_Info.Word_Wrap = false;
  Place_With_Caption(Panel_LCM, *this, 8, 252, 417, 44);
  Panel_LCM.Set_Color(0x000000);
  Place_With_Caption(Label_Z, Panel_LCM, 12, 10, 393, 24, "...");
  Label_Z.Set_Font_Color(0x00FF00);  // lime
  Label_Z.Set_Font({"Tahoma", 19, false});
  Place_With_Caption(ProgressBar_LCMeter, *this, 8, 304, 417, 16);
  ProgressBar_LCMeter.Max = Lc_Steps;
  Place_With_Caption(Button_Clbr, *this, 8, 340, 75, 25, "Calibrate");
  Place_With_Caption(CheckBox_Self_C, *this, 92, 344, 64, 17, "Self C");
  Place_With_Caption(Button_Start, *this, 178, 340, 75, 25, "Start");
  Button_Start.Set_Enabled(false);
  Place_With_Caption(Button_Stop, *this, 264, 340, 75, 25, "Stop");
  Place_With_Caption(Button_Exit, *this, 350, 340, 75, 25, "Exit");
  Place_With_Caption(Label_No_Data, *this, 8, 322, 417, 16);
  Button_Exit.Is_Cancel = true;
  Button_Exit.Modal_Result = ctl::mrCancel;

  On_Show = [this] { FormShow(); };
  On_Close = [this] { FormClose(); };
  Button_Clbr.On_Click = [this] { Button_ClbrClick(); };
  Button_Start.On_Click = [this] { Button_StartClick(); };
  Button_Stop.On_Click = [this] { Button_StopClick(); };
  CheckBox_Self_C.On_Click = [this] { CheckBox_Self_CClick(); };
  Button_Exit.On_Click = [this] { Button_ExitClick(); };
}

// Puts the meter in its idle state with step 0 already loaded. The order matters: Apply_Settings
// fills the image from the menus first, then the meter's own values overwrite it, and only then
// are the settings sent. Start stays disabled because the corrections are reset here.
void TForm_LCMeter::FormShow() {
  Active_Control = &Button_Exit;
  Clbr_Allowed = Device_Connected ? 1 : 0;
  Button_Stop.Set_Enabled(false);
  Button_Start.Set_Enabled(false);
  Button_Clbr.Set_Enabled(Clbr_Allowed != 0);

  Lc_Clbr_Mode = 0;
  // Unchecking from code runs the check box's handler, which only stops and resets what this
  // show resets anyway.
  CheckBox_Self_C.Set_Checked(false);
  CheckBox_Self_C.Set_Visible(Debug_Mode && !Type_Mini);

  Lc_Self_C = 0;
  ProgressBar_LCMeter.Set_Position(0);
  ProgressBar_LCMeter.Max = Lc_Steps;
  Lc_Meter_Run = 0;
  Lc_Settle = 2;

  Set_Caption(Text("LC Meter", "Измеритель LC"));
  Button_Clbr.Set_Caption(Text("Calibrate", "Калибровка"));
  Button_Start.Set_Caption(Text("Start", "Пуск"));
  Button_Stop.Set_Caption(Text("Stop", "Стоп"));
  Button_Exit.Set_Caption(Text("Exit", "Выход"));

  Memo_Info.Clear();
  Label_Z.Set_Caption("...");
  Label_No_Data.Set_Caption("");
  Memo_Info.Add("LC METER");

  Set_Test_Frequencies();
  Lc_Test_Ampl_V = Type_Mini ? 0.5 : 1.0;
  Lc_Gen_Ampl_V.fill(Lc_Test_Ampl_V);
  Lc_Phase_Corr.fill(0);
  Lc_Ref_Amp = Lc_Gen_Ampl_V;

  TMFrm& m = *MFrm;
  m.Menu_CH_A1.Set_Checked(true);
  for (ctl::Menu_Item* item : {&m.Menu_CH_A2, &m.Menu_CH_D1, &m.Menu_CH_D2, &m.Menu_CH_D3,
                               &m.Menu_CH_D4})
    item->Set_Checked(false);
  m.Menu_A1_x1.Set_Checked(true);
  for (ctl::Menu_Item* item : {&m.Menu_FFT_A1, &m.Menu_FFT_A2, &m.Menu_NA, &m.Menu_AA})
    item->Set_Checked(false);
  Apply_Settings(m);

  // The LC meter's own acquisition on top of what the controls gave.
  Register_Image& r = Device_Register_Image;
  Acq_Run = 1;
  Acq_Single = 0;
  Record_Length = Lc_Record_Length;
  Time_Per_Div = Time_Per_Div_For(Lc_Test_Freqs[0]);
  r.Set(Reg_Pretrig_Count, 0);
  r.Set(Reg_Post_Trig_Count, Lc_Record_Length);
  r.Set_Byte(0xFF01, 0);     // no peak detection or high resolution, source A1
  r.Set_Byte(0xFF02, 1);     // trigger off: free-running frames
  r.Set_Byte(0xFF03, 0);
  r.Set_Byte(0xFF04, 0);
  r.Set_Byte(0xFF20, 1);     // A1 alone
  r.Set_Byte(0xFF21, 3);     // run
  // Zero at mid-scale, 32768 of 65536 codes, or 2048 in the position register. It has to be set
  // before Set_A1_Range, which computes the offset DAC from it.
  A1_Zero = 32768;
  r.Set(Reg_A1_Zero_Pos, A1_Zero / 16);
  Set_A1_Range(Type_Mini ? Lc_Range{100000, 7, 8} : Lc_Range{200000, 10, 0});
  r.Set_Byte(0xFF42, 0x43);  // dither, sin(x)/x correction, converter 0
  r.Set_Byte(0xFF5D, Type_Mini ? 0xDD : 0xC3);

  Lc_Meter_Set_Freq(*this, 0);
  Send_Lc_Settings();
}

void TForm_LCMeter::Button_ClbrClick() {
  Button_Clbr.Set_Enabled(false);
  Button_Stop.Set_Enabled(true);
  Button_Start.Set_Enabled(false);
  if (CheckBox_Self_C.Checked()) {
    Lc_Test_Freqs.fill(400000);
    // The amplitudes follow Lc_Range_Table so that the signal suits each fixed range: 0.025 V on 5
    // mV/div and 2.5 V on 0.5 V/div both span 5 divisions, and 4 V on 2 V/div spans 2. From the
    // tenth entry on the table repeats 2 V/div, so the sweep ends after nine steps.
    Lc_Gen_Ampl_V = {0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 4.0, 4.0, 4.0, 4.0, 4.0, 4.0};
    Lc_Self_C = 1;
    Lc_Freq_Count = 9;
  } else {
    Set_Test_Frequencies();
    Lc_Gen_Ampl_V.fill(Lc_Test_Ampl_V);
    Lc_Self_C = 0;
    Lc_Freq_Count = Lc_Steps;
  }
  ProgressBar_LCMeter.Set_Position(0);
  ProgressBar_LCMeter.Max = Lc_Freq_Count;
  // A calibration measures raw phases against the nominal amplitudes, so earlier corrections and
  // references must be cleared first; End_Calibration replaces them on success.
  Lc_Phase_Corr.fill(0);
  Lc_Ref_Amp = Lc_Gen_Ampl_V;
  Lc_Clbr_Mode = 1;
  // Set before Lc_Meter_Run, so that the worker cannot see a running sweep with no settling frames
  // left.
  Lc_Settle = 2;
  Lc_Meter_Run = 1;
}

// Keeps the tables, corrections, references and Self C state of the last calibration; the
// measurement is valid only with them.
void TForm_LCMeter::Button_StartClick() {
  Button_Stop.Set_Enabled(true);
  Button_Start.Set_Enabled(false);
  Button_Clbr.Set_Enabled(false);
  Lc_Settle = 5;
  Lc_Meter_Run = 1;
}

void TForm_LCMeter::Button_StopClick() {
  Button_Stop.Set_Enabled(false);
  Button_Clbr.Set_Enabled(Clbr_Allowed != 0);
  // Lc_Clbr_Mode is still set when a calibration is stopped halfway, which keeps Start disabled
  // until one completes.
  Button_Start.Set_Enabled(!Lc_Clbr_Mode);
  ProgressBar_LCMeter.Set_Position(0);
  Lc_Meter_Run = 0;
  Lc_Settle = 2;
}

// The two kinds of sweep use different step tables, so switching between them disables Start until
// a new calibration has loaded the right ones.
void TForm_LCMeter::CheckBox_Self_CClick() {
  Button_Stop.Set_Enabled(false);
  Button_Start.Set_Enabled(false);
  Button_Clbr.Set_Enabled(Clbr_Allowed != 0);
  ProgressBar_LCMeter.Set_Position(0);
  Lc_Meter_Run = 0;
  Lc_Settle = 2;
}

void TForm_LCMeter::Button_ExitClick() { Set_Modal_Result(ctl::mrCancel); }

void TForm_LCMeter::FormClose() { Lc_Meter_Run = 0; }

// ---- The sequence ----------------------------------------------------------------------------

namespace {

// The frame handed from the worker to the GUI thread: written by the worker before its
// Synchronize, read inside it.
TForm_LCMeter* Handed_Form = nullptr;
Lc_Dft Handed_Dft;
void Hand_Over() { Lc_Meter_Frame(*Handed_Form, Handed_Dft); }
const std::function<void()> Hand_Over_Call = Hand_Over;  // built once: nothing allocated per frame

}  // namespace

void Lc_Meter_Step(TForm_LCMeter& form) {
  if (!Lc_Meter_Run || Settings_Changed) {
    Lc_Setup_Pending = 1;
    Lc_Frame_Count = 0;
    return;
  }
  // The transform is the costly part: the worker takes it for a frame that will be summed.
  Lc_Dft dft;
  const Frame_Record& info = Acq_Frame_Info;
  // A frame count of 0 means this frame only opens the step and is not summed, and a negative
  // spread means it is overdriven. In both cases the DFT is skipped and `dft` goes over with k =
  // -1.
  if (Lc_Settle == 0 && Lc_Frame_Count >= 1 && info.A1_Spread() >= 0) {
    const int32_t n = std::min(info.Analog_Count(), Trace_Set::Length);
    const int64_t k = Round_To_Int(n * Cycles_Per_Sample.load());
    dft = Lc_Single_Bin_Dft(Trace_Buffers.Min(Channel::A1).data(), n, k);
  }
  Handed_Form = &form;
  Handed_Dft = dft;
  Scope_Thread.Synchronize(Hand_Over_Call);
}

void Lc_Meter_Frame(TForm_LCMeter& form, Lc_Dft dft) {
  // Checked again because Stop or a settings change on the GUI thread can come between the
  // worker's check and this call.
  if (!Lc_Meter_Run || Settings_Changed) {
    Lc_Setup_Pending = 1;
    Lc_Frame_Count = 0;
    return;
  }
  if (Lc_Settle != 0) {
    // A stopped sweep leaves the flag set, so the first settling frame of the next one goes back
    // to step 0 and reloads it before the countdown goes on.
    if (Lc_Setup_Pending) {
      form.ProgressBar_LCMeter.Set_Position(0);
      Lc_Frame_Count = 0;
      Lc_Freq_Index = 0;
      Time_Per_Div = Time_Per_Div_For(Lc_Test_Freqs[0]);
      Lc_Meter_Set_Freq(form, 0);
      Send_Lc_Settings();
      Lc_Setup_Pending = 0;
    }
    --Lc_Settle;
    return;
  }
  Lc_Setup_Pending = 1;
  const int n = Lc_Clbr_Mode ? 10 : 5;
  const Frame_Record& info = Acq_Frame_Info;
  const int32_t samples = std::min(info.Analog_Count(), Trace_Set::Length);
  const int i = Lc_Freq_Index;
  const double f = Lc_Test_Freqs[i];
  const Register_Image& r = Device_Register_Image;
  const auto timebase = static_cast<double>(r.Get(Reg_Timebase));
  const int64_t k = Round_To_Int(samples * 5.0 * timebase * f * 1e-9);

  const int32_t spread = info.A1_Spread();
  const bool auto_range = !Lc_Self_C && !Type_Mini;
  const bool overdriven = spread < 0;
  const bool up = overdriven && info.A1_Scale() != Lc_Highest_Range && auto_range;
  // Neighbouring automatic ranges differ by a factor of 2.5 at most, so a spread just under
  // 19660.8 codes grows to at most 49152 after one step down and still fits in 65536.
  const bool down = !overdriven && spread < Lc_Range_Down_Spread &&
                    info.A1_Scale() > Lc_Lowest_Auto_Range && auto_range;
  if (up || down) {
    // Attenuator off, the neighbouring range (a sensitivity outside the table stays), and the
    // step counts afresh with the new range.
    Device_Register_Image.Set(Reg_A1_Atten, 0);
    Lc_Range row{};
    const double sens = A1_Sens_uV;
    const bool moved = up ? Lc_Range_Up(static_cast<int32_t>(Round_To_Int(sens)), row)
                          : sens == std::trunc(sens) && Lc_Range_Down(static_cast<int32_t>(sens), row);
    if (moved) Set_A1_Range(row);
    else Set_A1_Offset();
    Lc_Frame_Count = 0;
    Send_Lc_Settings();
    return;
  }
  if (spread < 0) return;  // an overdriven frame is never summed

  // The first frame of a step only clears the sums. A measurement therefore takes 6 frames to sum
  // 5, and a calibration 11 to sum 10; a range change starts the count over.
  if (Lc_Frame_Count++ == 0) {
    Lc_Amp_Sum = 0;
    Lc_Phase_Sum = 0;
  }
  if (Lc_Frame_Count > 1) {
    if (dft.k != k) dft = Lc_Single_Bin_Dft(Trace_Buffers.Min(Channel::A1).data(), samples, k);
    Lc_Amp_Sum += std::sqrt(dft.re * dft.re + dft.im * dft.im);
    if (dft.re != 0 || dft.im != 0) {
      // The generator's phase at the first sample: the latched phase less its latch delay.
      const auto latency = static_cast<int64_t>(static_cast<double>(r.Get(Reg_DDS_Start)) * 102.1);
      // The shift by 32 leaves the top 16 bits of the 48-bit phase, where 65536 is one turn. The
      // cast to a signed 16-bit value wraps the difference into half a turn either way: 16384 is
      // +90 degrees, 49152 is -90.
      const auto c = static_cast<int16_t>(
          static_cast<uint16_t>(info.Info_Gen_Phase() - static_cast<uint32_t>((latency >> 32) & 0xFFFF)));
      // The arguments are in this order because the phase is that of a sine: sin(wt + p) gives re
      // proportional to sin p and im to cos p. The three terms each lie within one half turn, so a
      // single fold below brings the sum back to -pi .. pi.
      double p = std::atan2(dft.re, dft.im) - c * Two_Pi / 65536 + Lc_Phase_Corr[i];
      if (p < -std::numbers::pi) p += Two_Pi;
      if (p > std::numbers::pi) p -= Two_Pi;
      Lc_Phase_Sum += p;
    }
  }
  if (Lc_Frame_Count == n + 1) {
    Lc_Frame_Count = 0;
    // Eight divisions span 65536 codes, and a sine's DFT magnitude is its peak times samples / 2,
    // so the factor 4 / samples gives peak to peak. At 0.2 V/div, 1 Vpp is 40960 codes, its
    // magnitude over 10000 samples is 1.024e8, and the result is 1.0 V.
    Lc_Freq_Amp[i] = (8 * A1_Sens_uV * 1e-6 * 4 / 65536 / samples) * Lc_Amp_Sum / n;
    Lc_Freq_Phase[i] = Lc_Phase_Sum / n;
    form.ProgressBar_LCMeter.Set_Position(i + 1);
    // After the last step the index returns to 0 and that step is loaded below. A measurement thus
    // repeats sweep after sweep until stopped, while the end of a calibration clears Lc_Meter_Run.
    if (i >= Lc_Freq_Count - 1) {
      Lc_Freq_Index = 0;
      Lc_Meter_Evaluate(form, Lc_Freq_Amp, Lc_Freq_Phase);
    } else {
      Lc_Freq_Index = i + 1;
    }
    Time_Per_Div = Time_Per_Div_For(Lc_Test_Freqs[Lc_Freq_Index]);
    Lc_Meter_Set_Freq(form, Lc_Freq_Index);
    Send_Lc_Settings();
  }
}
