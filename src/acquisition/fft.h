// The spectrum maths: a radix-2 FFT over complex doubles, the windowed and averaged power
// spectrum of one channel with its peak, the dB screen codes of a power spectrum and the phase
// difference of two channels at their peaks.
//
// The functions work on what their caller hands them (only FFT_Phase_Difference leaves its
// result in globals, for the readouts). The tables behind the transform are built once
// (Init_FFT_Twiddles, or the first transform) and then only read, so the painter on the GUI
// thread and the multi-rate stage on the worker may transform at the same time, each with its
// own work array and averaging state.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "acquisition/global.h"

constexpr int FFT_Max_Log2 = 16;
constexpr int FFT_Max_Points = 1 << FFT_Max_Log2;  // the longest transform
constexpr int FFT_Max_Bins = FFT_Max_Points / 2;   // bins of the longest power spectrum
constexpr int FFT_Ring_Depth = 64;                 // spectra a bounded average can hold
constexpr int FFT_Unbounded_Depth = 65;            // a depth at or above it never drops a spectrum
constexpr int FFT_Window_Count = 9;

// Windows in the order of the FFT_Win setting.
enum FFT_Window : int32_t {
  FFT_Win_Rectangular = 0,
  FFT_Win_Hann,
  FFT_Win_Flat_Top,
  FFT_Win_Hamming,
  FFT_Win_Blackman,
  FFT_Win_Blackman_Harris,
  FFT_Win_Nuttall,
  FFT_Win_Blackman_Nuttall,
  FFT_Win_Triangular,
};

// Builds the twiddle and bit-reversal tables. Called at program start; the first transform
// builds them too when nobody did, and a second call does nothing.
void Init_FFT_Twiddles();

// In-place forward transform of the 2^L complex values of x (no scaling). L outside 0..16, or
// an x shorter than 2^L, leaves x as it is.
void FFT_Radix2(int L, std::span<Complex> x);

// Storage for the running average of one channel's power spectrum, kept by the caller between
// frames: the power sums (Sum[b] / Counter is the average of bin b), how many spectra they hold,
// and each bin's last 64 spectra so that a bounded average can drop its oldest.
struct FFT_Average {
  explicit FFT_Average(int max_log2 = FFT_Max_Log2);
  std::vector<double> Sum;   // one per bin: 2^(max_log2 - 1)
  int32_t Counter = 0;
  std::vector<double> Ring;  // FFT_Ring_Depth per bin
  int32_t Ring_Index = 0;    // the slot the next spectrum goes to, 0..63
};

// What FFT_Power_Spectrum finds at the peak.
struct FFT_Peak {
  uint8_t Valid = 0;     // a peak above -160 dB was found
  double Level = 0;      // dB relative to 1 V RMS
  double Frequency = 0;  // fraction of the sample rate, refined by the centroid of the bins
  double Phase = 0;      // degrees, of the peak bin in the current spectrum
};

// Windowed power spectrum of count samples (sample codes of a channel with scale microvolts per
// division), transformed at length M = 2^L (1..16) and folded into the caller's average, with
// the peak searched in the current spectrum (peak_from_current) or in the average.
//   start:      -1 for a plain array; else the ring position, the newest sample just before it.
//   keep:       continue the average; false (or depth 1) starts it afresh with this spectrum.
//   depth:      spectra averaged; 65 or more sums without bound. A running count above a
//               smaller depth restarts the average.
//   power_sums: M/2 bins, the sum of the last `counter` spectra; ring: 64 x M/2 doubles and
//               ring_index, the history the bounded average drops its oldest spectrum from.
//   work:       M complex values; the transform of the windowed record afterwards.
// The last min(M, count) samples are used; fewer than M are padded with zeros. Nothing is done
// (and an empty peak returned) for L outside 1..16, no samples, a scale that is no number, or
// arrays too small for M.
FFT_Peak FFT_Power_Spectrum(int L, int window, double scale, std::span<const int32_t> samples,
                            int count, int start, bool keep, int depth,
                            std::span<double> power_sums, int32_t& counter,
                            std::span<double> ring, int32_t& ring_index,
                            std::span<Complex> work, bool peak_from_current);

// The level in dB of a bin's power (a power sum divided by its count) in a vertical scale (0 dBV,
// 1..3 dBm at 50, 75 and 600 ohm); minus infinity below 1e-25, where the view has nothing.
double Spectrum_Level(double power, int vertical_scale);

// Screen codes (0 at the bottom, 65536 codes over the 8 divisions, 0x7FFFFFFF past count) of
// count bins of a power sum divided by divisor, for a channel of scale microvolts per division.
// vertical_scale: 0 dBV, 1..3 dBm at 50, 75 and 600 ohm; db15: 15 dB per division instead of
// 10. Returns the level of the top edge in dB (a multiple of 5 in -120..120).
int32_t Spectrum_To_Screen(std::span<const double> spectrum, int count, double divisor,
                           double scale, int vertical_scale, bool db15, std::span<int32_t> codes);

// Phase of A against B at A's peak and of B against A at B's peak, in degrees (-180..180), over
// bins 0 .. points/2 - 1 of two transforms. Written by FFT_Phase_Difference, read by the
// readouts (GUI thread only).
extern double Phase_Diff_1, Phase_Diff_2;
extern uint8_t Phase_Diff_1_Ok, Phase_Diff_2_Ok;
void FFT_Phase_Difference(std::span<const Complex> a, std::span<const Complex> b, int points);

// The window's weight of sample i of k, and the power factor applied to the peak power (the
// reciprocal of the window's noise bandwidth in bins). An unknown window is rectangular; no
// samples (k < 1) weigh 0.
double FFT_Window_Weight(int window, int i, int k);
double FFT_Window_Power_Factor(int window);
