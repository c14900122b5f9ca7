// The system calibration's measurements: the per-frame analysis of the two interleaved converter
// cores of A1 and A2 on a known test sine and of the logic inputs' low samples, the ADC test
// set-up the analysis rests on, and the arithmetic of the automatic ADC and frequency
// calibrations that the dialog's timer runs on these measurements.
//
// Threads: the hook runs on the acquisition thread and publishes each finished 10-frame block
// under a lock, then raises Sys_Clbr_Ready; everything else runs on the GUI thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "calibration/services.h"

class Trace_Set;

// ---- State shared with the acquisition thread -------------------------------------------------
extern std::atomic<uint8_t> Sys_Clbr_Active;      // the dialog analyses (shown with the instrument connected)
extern std::atomic<uint8_t> Sys_Clbr_Ready;       // a block was published since the timer last looked
extern std::atomic<int32_t> Sys_Clbr_DFT_Bin;     // periods of the test signal in the record
extern std::atomic<int32_t> Sys_Clbr_Test_Ampl_uV;   // test sine, microvolts peak-to-peak
extern std::atomic<int32_t> Sys_Clbr_Test_Range_uV;  // input sensitivity of the test, uV per division

// ---- State of the GUI thread -----------------------------------------------------------------
extern int32_t Sys_Clbr_ADC_Step;           // ADC auto-calibration countdown, 0 = idle
extern int32_t Sys_Clbr_Freq_Tick;          // frequency auto-calibration countdown, 0 = idle
extern int32_t Sys_Clbr_D_Thresh_uV;        // logic threshold of the digital channel test
extern std::array<double, 2> Sys_Clbr_Offset_Probe;  // A1, A2 core differences at the first probe

// The results of the last block: [0] A1 core 0 amplitude, [1] A1 core 1 amplitude, [2] A1 core 0
// minus core 1 offset, [3..5] the same for A2 (microvolts, amplitudes peak-to-peak), [6..9] the
// fraction of low samples of D1..D4.
using Sys_Clbr_Result_Array = std::array<double, 10>;
Sys_Clbr_Result_Array Sys_Clbr_Results();
void Set_Sys_Clbr_Results(const Sys_Clbr_Result_Array& results);
// Amplitudes and offsets 0, logic fractions 1.0: what the dialog shows before the first block.
Sys_Clbr_Result_Array Sys_Clbr_Initial_Results();

// The analysis itself: ten frames make a block. Each frame adds, per converter core, the
// single-bin DFT magnitude of its samples at the test signal's bin and, per channel, the sum of
// core 0 minus core 1; per logic input, the count of low samples.
class Sys_Clbr_Analyser {
 public:
  static constexpr int Block_Frames = 10;

  // One frame of `analog_count` entries in the min arrays of `traces` (odd entries core 0, even
  // ones core 1), analysed at `bin` periods per record with `range_uV` microvolts per division.
  // A frame without a whole sample pair restarts the block. True when the frame completed a
  // block; `results` then hold it.
  bool Frame(const Trace_Set& traces, int32_t analog_count, int32_t bin, int32_t range_uV,
             Sys_Clbr_Result_Array& results);
  // Forgets the block in progress.
  void Reset();

 private:
  void Make_Twiddles(int32_t pairs);

  std::vector<double> cos_, sin_;  // cos and sin of 2 pi j / pairs, j = 0 .. pairs - 1
  int32_t twiddle_pairs_ = 0;
  std::array<double, 4> amplitude_{};  // A1 core 0, A1 core 1, A2 core 0, A2 core 1
  std::array<double, 2> difference_{};
  std::array<int64_t, 4> low_{};
  int frames_ = 0;
};

// ---- The ADC test set-up ---------------------------------------------------------------------
// A 3 Vpp (mini: 650 mVpp) sine of 25 periods in a 10000-sample record at 2.505 us a sample
// (998 Hz) from the generator, on both inputs at 0.5 V/div (mini: 100 mV/div), zero in the
// middle, logic inputs at the test threshold, the frequency meter on A1 and the reference
// oscillator at `freq_adj_code`. Writes the settings globals and Device_Register_Image fields;
// sends nothing (the caller raises the request).
void Sys_Clbr_Setup_ADC_Test(int32_t freq_adj_code);
// DDS word of `bin` periods per record at the current Reg_Timebase and Record_Length.
int64_t Sys_Clbr_DDS_Word(int32_t bin);

// ---- Automatic ADC calibration ---------------------------------------------------------------
constexpr int32_t Sys_Clbr_ADC_Steps = 10;     // blocks a run takes
constexpr int32_t Sys_Clbr_Probe_Trim = 50;  // offset trims of the two probes, +-
// Gain trim that brings a core measured with amplitude `amplitude_uV` at trim 0 to `test_uV`;
// 128 when the amplitude is not above 0.7 of the test amplitude. The value is not limited.
int64_t Sys_Clbr_Gain_Trim(double amplitude_uV, int32_t test_uV);
// The two offset trims (core 0, core 1) that cancel the core difference: `probe` measured with
// core 0 minus core 1 at -100 trim steps, `now` at +100. Both 0 when the difference did not
// rise by more than 0.0001 of the test amplitude (`moved` false then).
struct Offset_Balance {
  int64_t core0 = 0, core1 = 0;
  bool moved = false;
};
Offset_Balance Sys_Clbr_Offset_Balance(double probe, double now, int32_t test_uV);

// ---- Automatic frequency calibration -------------------------------------------------------
constexpr int32_t Sys_Clbr_Freq_Ticks = 150;  // 100 ms ticks a run takes
// Tick count at which point k (1..5) is read, or 0 when none is read at `tick`.
int Sys_Clbr_Freq_Point_At(int32_t tick);
// The frequency meter's reading in Hz, or -1 when it has none (flag bits 4 or 5, no ticks).
double Sys_Clbr_Meter_Hz(uint32_t flags, uint32_t count, uint32_t ticks);
// Error of the reference in ppm from a reading of a `ref_hz` signal; false when the reading
// cannot be used (no reading, no reference frequency, or 200 ppm or more off).
bool Sys_Clbr_Reading_Ppm(double meter_hz, double ref_hz, double& ppm);
