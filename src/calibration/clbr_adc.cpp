/*
 * Measures the two converter cores of A1 and A2 on a known sine, and turns such measurements into
 * gain trims, offset trims and reference errors. Frames pass from Trace_Buffers through the
 * per-frame hook into an accumulator; after ten of them the averages are stored under
 * Results_Mutex and Sys_Clbr_Ready is raised. The hook takes bin and sensitivity from atomics,
 * which the test set-up writes along with the register image. The trim and frequency functions
 * keep no state, so their caller supplies the probes and readings.
 */
#include "calibration/clbr_adc.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "platform/int_convert.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

std::atomic<uint8_t> Sys_Clbr_Active, Sys_Clbr_Ready;
std::atomic<int32_t> Sys_Clbr_DFT_Bin{25};
std::atomic<int32_t> Sys_Clbr_Test_Ampl_uV{3000000};
std::atomic<int32_t> Sys_Clbr_Test_Range_uV{500000};
int32_t Sys_Clbr_ADC_Step = 0;
int32_t Sys_Clbr_Freq_Tick = 0;
int32_t Sys_Clbr_D_Thresh_uV = 2500000;
std::array<double, 2> Sys_Clbr_Offset_Probe{};

namespace {

std::mutex Results_Mutex;
Sys_Clbr_Result_Array Results = Sys_Clbr_Initial_Results();

// The worker's analysis in progress.
Sys_Clbr_Analyser Worker_Analyser;

}  // namespace

Sys_Clbr_Result_Array Sys_Clbr_Initial_Results() { return {0, 0, 0, 0, 0, 0, 1.0, 1.0, 1.0, 1.0}; }

Sys_Clbr_Result_Array Sys_Clbr_Results() {
  std::lock_guard lock(Results_Mutex);
  return Results;
}

void Set_Sys_Clbr_Results(const Sys_Clbr_Result_Array& results) {
  std::lock_guard lock(Results_Mutex);
  Results = results;
}

// ---- The analysis ------------------------------------------------------------------------------

void Sys_Clbr_Analyser::Reset() {
  amplitude_.fill(0);
  difference_.fill(0);
  low_.fill(0);
  frames_ = 0;
}

void Sys_Clbr_Analyser::Make_Twiddles(int32_t pairs) {
  // The tables hold one full turn, so another bin only changes the stride through them; only a new
  // pair count needs a rebuild.
  if (pairs == twiddle_pairs_) return;
  cos_.resize(static_cast<size_t>(pairs));
  sin_.resize(static_cast<size_t>(pairs));
  for (int32_t j = 0; j < pairs; ++j) {
    const double angle = 2 * std::numbers::pi * j / pairs;
    cos_[static_cast<size_t>(j)] = std::cos(angle);
    sin_[static_cast<size_t>(j)] = std::sin(angle);
  }
  twiddle_pairs_ = pairs;
}

bool Sys_Clbr_Analyser::Frame(const Trace_Set& traces, int32_t analog_count, int32_t bin,
                              int32_t range_uV, Sys_Clbr_Result_Array& results) {
  // The limit keeps reads inside the trace arrays. An odd last sample is dropped, so a count of 1
  // gives no pair.
  const int32_t pairs = std::clamp(analog_count, 0, Trace_Set::Length) / 2;
  if (pairs == 0) {
    Reset();
    return false;
  }
  Make_Twiddles(pairs);
  const double code_uV = range_uV * 8.0 / 65536;  // 8 divisions span 65536 codes
  const double per_pair_uV = code_uV / pairs;

  const int32_t* a1 = traces.Min(Channel::A1).data();
  const int32_t* a2 = traces.Min(Channel::A2).data();
  const int32_t* d[4] = {traces.Min(Channel::D1).data(), traces.Min(Channel::D2).data(),
                         traces.Min(Channel::D3).data(), traces.Min(Channel::D4).data()};
  // Per stream (A1 odd, A1 even, A2 odd, A2 even) the real and imaginary DFT sums.
  double re[4] = {}, im[4] = {};
  // Over whole periods the sine sums to zero in both cores, so these sums keep just the offset
  // between them, although the cores sample at different moments.
  int64_t diff1 = 0, diff2 = 0;
  // Brings a bin of either sign into 0..pairs - 1, so that one subtraction per pass keeps j a
  // valid index. With 5000 pairs, bin 25 wraps after 200 pairs.
  const int32_t step = static_cast<int32_t>(((int64_t{bin} % pairs) + pairs) % pairs);
  int32_t j = 0;  // k x bin modulo pairs
  for (int32_t k = 0; k < pairs; ++k) {
    const int64_t a = a1[2 * k + 1], b = a1[2 * k], c = a2[2 * k + 1], e = a2[2 * k];
    diff1 += a - b;
    diff2 += c - e;
    const double cs = cos_[static_cast<size_t>(j)], sn = sin_[static_cast<size_t>(j)];
    // Cosine and sine sums together make the magnitude independent of the signal's phase; a
    // constant offset cancels over whole turns unless step is 0.
    re[0] += cs * static_cast<double>(a);
    im[0] += sn * static_cast<double>(a);
    re[1] += cs * static_cast<double>(b);
    im[1] += sn * static_cast<double>(b);
    re[2] += cs * static_cast<double>(c);
    im[2] += sn * static_cast<double>(c);
    re[3] += cs * static_cast<double>(e);
    im[3] += sn * static_cast<double>(e);
    j += step;
    if (j >= pairs) j -= pairs;
  }
  for (int ch = 0; ch < 4; ++ch) {
    const int32_t* line = d[ch];
    int64_t low = 0;
    for (int32_t i = 0; i < 2 * pairs; ++i) low += line[i] == 0;
    low_[static_cast<size_t>(ch)] += low;
  }
  difference_[0] += static_cast<double>(diff1);
  difference_[1] += static_cast<double>(diff2);
  // Four times the DFT magnitude over the pairs is the peak-to-peak amplitude of a sine with
  // exactly `bin` periods in the record.
  for (int s = 0; s < 4; ++s) amplitude_[static_cast<size_t>(s)] += std::hypot(re[s], im[s]) * 4 * per_pair_uV;

  if (++frames_ < Block_Frames) return false;
  constexpr double Mean = 1.0 / Block_Frames;
  results[0] = amplitude_[0] * Mean;
  results[1] = amplitude_[1] * Mean;
  results[2] = per_pair_uV * difference_[0] * Mean;
  results[3] = amplitude_[2] * Mean;
  results[4] = amplitude_[3] * Mean;
  results[5] = per_pair_uV * difference_[1] * Mean;
  // Both entries of a pair count as logic samples: 5000 pairs over ten frames divide by 100000,
  // and 1.0 means low throughout.
  for (int ch = 0; ch < 4; ++ch)
    results[6 + static_cast<size_t>(ch)] =
        static_cast<double>(low_[static_cast<size_t>(ch)]) / (static_cast<double>(pairs) * 2 * Block_Frames);
  Reset();
  return true;
}

void Sys_Clbr_Analyse_ADC(TForm_CLBR&) {
  if (!Sys_Clbr_Active) {
    // Dropping the partial block keeps frames from before a pause out of the next average.
    Worker_Analyser.Reset();
    return;
  }
  Sys_Clbr_Result_Array block{};
  if (!Worker_Analyser.Frame(Trace_Buffers, Acq_Frame_Info.Analog_Count(), Sys_Clbr_DFT_Bin,
                             Sys_Clbr_Test_Range_uV, block))
    return;
  // The results must be stored before the flag goes up, or a reader could see the flag and fetch
  // the previous block.
  Set_Sys_Clbr_Results(block);
  Sys_Clbr_Ready = 1;
}

// ---- The ADC test set-up ---------------------------------------------------------------------

int64_t Sys_Clbr_DDS_Word(int32_t bin) {
  // Reg_Timebase and Record_Length must be set before this call. The timebase counts 5 ns units:
  // 501 with 10000 samples lasts 25.05 ms, so 25 periods need about 998 Hz.
  const double timebase = static_cast<double>(Device_Register_Image.Get(Reg_Timebase));
  const double hz = bin * 1e9 / (timebase * Record_Length * 5);
  return Trunc_Or(hz * Phase_Per_Hz + 0.5, 0);
}

void Sys_Clbr_Setup_ADC_Test(int32_t freq_adj_code) {
  Register_Image& r = Device_Register_Image;
  Acq_Run = 1;
  Acq_Single = 0;
  Record_Length = 10000;
  Time_Per_Div = 5000000;
  r.Set(Reg_Timebase, 501);
  r.Set(Reg_Pretrig_Count, 0);
  r.Set(Reg_Post_Trig_Count, Record_Length);

  for (Reg_Field f : {Reg_Acq_Mode, Reg_Trig_Flags, Reg_Trig_Detail, Reg_Sampling}) r.Set(f, 0);
  r.Set(Reg_Capture_En, 15);  // A1, A2 and both logic groups
  r.Set(Reg_Run_Control, 1);
  Trig_Lev_A1 = 32768.0;
  Trig_Lev_A2 = 32768.0;
  r.Set(Reg_A1_Trig_Low, 120);
  r.Set(Reg_A1_Trig_High, 136);
  r.Set(Reg_A2_Trig_Low, 120);
  r.Set(Reg_A2_Trig_High, 136);

  const bool mini = Type_Mini != 0;
  // The sine spans 6 of the 8 divisions (mini: 6.5), so with zero in the middle it stays clear of
  // both ends of the range.
  Sys_Clbr_Test_Ampl_uV = mini ? 650000 : 3000000;
  Sys_Clbr_Test_Range_uV = mini ? 100000 : 500000;
  const uint8_t atten = mini ? 8 : 0, range = mini ? 7 : 9;
  r.Set(Reg_A1_Atten, atten);
  r.Set(Reg_A1_Range, range);
  r.Set(Reg_A2_Atten, atten);
  r.Set(Reg_A2_Range, range);

  A1_Sens_uV = Sys_Clbr_Test_Range_uV;
  A2_Sens_uV = Sys_Clbr_Test_Range_uV;
  A1_Zero = 32768;
  A2_Zero = 32768;
  r.Set(Reg_A1_Zero_Pos, A1_Zero / 16);
  r.Set(Reg_A2_Zero_Pos, A2_Zero / 16);
  Zero_Clbr_Block.Set(Zero_Shift, int8_t{0});
  Zero_Clbr_Block.Set(Zero_Shift_A2, int8_t{0});
  // Range and attenuation are read back from the register image, so they have to be written before
  // this.
  r.Set(Reg_A1_Offset_DAC, Zero_Level_To_DAC_A1(A1_Zero, static_cast<uint8_t>(r.Get(Reg_A1_Range)),
                                                static_cast<uint8_t>(r.Get(Reg_A1_Atten) & 15)));
  r.Set(Reg_A2_Offset_DAC, Zero_Level_To_DAC_A2(A2_Zero, static_cast<uint8_t>(r.Get(Reg_A2_Range)),
                                                static_cast<uint8_t>(r.Get(Reg_A2_Atten) & 15)));

  // The generator's compensation in A2 for the test's sensitivity: the fine scale while it
  // fits 17 bits, else the coarse one.
  uint8_t options = 0x47;
  // At 500 mV/div this gives 1.024 x 4096, rounded to 4194, and at 100 mV/div 20972; both stay on
  // the fine scale with bit 16 clear.
  int64_t comp = Round_To_Int(500000 / A2_Sens_uV * 1.024 * 4096);
  if (comp > 0x1FFFF) {
    comp = Round_To_Int(500000 / A2_Sens_uV * 1.024 * 64);
    options |= 0x10;
  }
  if (comp & 0x10000) options |= 0x08;
  r.Set(Reg_Options, options);
  r.Set(Reg_A2_Gen_Comp, comp);

  const auto thresh = Thresh_To_DAC_Code(Sys_Clbr_D_Thresh_uV / 1000);
  r.Set(Reg_D_Thresh_1, thresh);
  r.Set(Reg_D_Thresh_2, thresh);

  r.Set(Reg_Freq_Meter_Src, 1);  // A1
  r.Set(Reg_Freq_Adj_Code, freq_adj_code);
  r.Set(Reg_Gen_Level_Code, Gen_Level_To_DAC_Code(0));
  r.Set(Reg_Gen_Offset, 0);

  Sys_Clbr_DFT_Bin = 25;
  r.Set(Reg_DDS_Start, Sys_Clbr_DDS_Word(25));
  r.Set(Reg_Gen_Ampl_mV, mini ? 2 * Sys_Clbr_Test_Ampl_uV / 1000 : Sys_Clbr_Test_Ampl_uV / 1000);

  r.Set(Reg_Gen_Mode, 0);
  r.Set(Reg_Gen_Wave, 0);
  r.Set(Reg_Pulse_Period, 0);
  r.Set(Reg_Pulse_Width, 0);
  r.Set(Reg_AWG_Step, 0x0FFFFFFF);
  r.Set(Reg_AWG_Select, 2048);
  r.Set(Reg_Aux_Out_Sel, 0);

  FFT_Zoom = 0;
  if (MFrm) {
    MFrm->Menu_FFT_A1.Set_Checked(false);
    MFrm->Menu_FFT_A2.Set_Checked(false);
  }
}

// ---- Automatic calibrations ----------------------------------------------------------------

int64_t Sys_Clbr_Gain_Trim(double amplitude_uV, int32_t test_uV) {
  // The negated comparison sends NaN to 128 as well. One trim step is 1/512 of gain: 2900000
  // against 3000000 gives 529.66 - 512, rounded to 18.
  if (!(amplitude_uV > 0.7 * test_uV)) return 128;
  return Round_To_Int(512.0 * test_uV / amplitude_uV - 512);
}

Offset_Balance Sys_Clbr_Offset_Balance(double probe, double now, int32_t test_uV) {
  Offset_Balance b;
  if (!(now - probe > 0.0001 * test_uV)) return b;
  // The trim difference (core 0 minus core 1) at which the cores agree, interpolated between
  // the two probes at -100 and +100.
  const int64_t n = Round_To_Int(200 * probe / (probe - now)) - 100;
  // The two halves differ by exactly n, also when it is odd or negative. A probe of -30000 and a
  // now of 10000 give n = 50, hence 25 and -25; 51 would split into 25 and -26.
  b.core0 = n / 2;
  b.core1 = -(n - n / 2);
  b.moved = true;
  return b;
}

int Sys_Clbr_Freq_Point_At(int32_t tick) {
  switch (tick) {
    // Counting down from 150, point 1 is read after 29 ticks and the others follow 30 ticks (3 s)
    // apart.
    case 121: return 1;
    case 91: return 2;
    case 61: return 3;
    case 31: return 4;
    case 1: return 5;
    default: return 0;
  }
}

double Sys_Clbr_Meter_Hz(uint32_t flags, uint32_t count, uint32_t ticks) {
  if ((flags & 0x30) != 0 || ticks == 0) return -1;
  // The count encloses one period fewer, timed in 5 ns ticks: 999 over 200000000 ticks is 998 Hz.
  // Converting before subtracting makes a count of 0 negative instead of wrapping, and
  // Sys_Clbr_Reading_Ppm rejects that.
  return (static_cast<double>(count) - 1) * 2e8 / ticks;
}

bool Sys_Clbr_Reading_Ppm(double meter_hz, double ref_hz, double& ppm) {
  if (!(meter_hz > 0) || !(ref_hz > 0.5)) return false;
  // Positive when the meter reads low: 9999900 Hz for a 10000000 Hz signal is +10 ppm. On failure
  // `ppm` keeps its old value.
  const double v = (ref_hz - meter_hz) * 1e6 / ref_hz;
  if (!(std::fabs(v) < 200)) return false;
  ppm = v;
  return true;
}
