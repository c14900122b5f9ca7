// Multi-rate frames: four records of N samples of one signal, taken at 200, 194.4, 187.1 and
// 181.25 MHz. Their four spectra make one alias-free spectrum up to five times 200 MHz, and a
// periodic signal above 3 MHz, whose frequency the four aliased peaks agree on, is folded into
// one signal period (equivalent-time sampling) and resampled into a normal record of N points.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "acquisition/fft.h"
#include "acquisition/frame_record.h"
#include "acquisition/link_format.h"

constexpr int Multi_Rate_Count = 4;
// The rates in Hz, and their sample periods in seconds.
extern const std::array<double, Multi_Rate_Count> Multi_Rate_Fs;
extern const std::array<double, Multi_Rate_Count> Multi_Rate_Period_s;
// Below this the four aliases cannot be told apart and the frame is not reconstructed.
constexpr double Recon_Min_Freq_Hz = 3000000;

// The settings the stage reads, captured by the caller when it takes the frame.
struct Multi_Rate_Settings {
  bool FFT_Ave_On = false;
  int32_t FFT_Ave = 0;        // depth 2^(FFT_Ave + 1) when averaging is on
  bool Menu_FFT_A1 = false;   // the A1 spectrum is shown
  bool Menu_FFT_A2 = false;
  int64_t Time_Per_Div = 0;   // ns per division of the time base
  int32_t Trig_Pre = 0;       // pre-trigger divisions
};

// What the stage keeps between frames: the transform's work array and each rate's running
// average, made on the first multi-rate frame; the length and channel of the last such frame;
// the restart flag; and the drift position used when no trigger crossing is found.
class Multi_Rate_State {
 public:
  // Every frame that is not multi-rate restarts the averaging of the next one.
  void Raise_Restart() { restart_ = true; }
  bool Restart_Raised() const { return restart_; }

 private:
  friend void Multi_Rate_Reconstruct(Multi_Rate_State&, const Multi_Rate_Settings&,
                                     std::span<uint8_t, Trailer_Size>, int, Sample_Arrays&,
                                     Frame_Record&, std::span<double>,
                                     const std::function<void()>&);
  void Allocate();

  std::vector<Complex> work_;
  std::vector<FFT_Average> rates_;
  int32_t last_n_ = -1, last_channel_ = 0;
  bool restart_ = true;
  int64_t drift_ = 0;
  // Phase bins: hits, and per channel the sum (then the mean) of the samples in each bin.
  std::vector<int32_t> hits_;
  std::vector<std::vector<int64_t>> acc_;
};

// The frequency the four rates' peaks agree on. f are the peak frequencies as fractions of
// each rate; a rate takes part only where valid. For fold m = 0..8, each rate's candidates are
// its alias at fold m and at fold m + 1; pairs of candidates of valid rates within 0.05 % of
// each other count as matches. The first fold with at least three matches, one of them among
// the fold-m candidates, gives the mean of its matched candidates.
struct Recon_Agreement {
  double Freq_Hz = 0;                    // 0 when no fold agreed
  int32_t Matches = 0;                   // of the agreeing fold; else the most any fold had
  std::array<int32_t, Multi_Rate_Count> Fold{};  // alias fold + 1 of each rate; 0 = no part
};
Recon_Agreement Recon_Frequency_Agreement(const std::array<double, Multi_Rate_Count>& f,
                                          const std::array<bool, Multi_Rate_Count>& valid);

// The multi-rate stage of frame processing (after the scales, before the record's fields), for a
// frame whose channel mask (trailer byte 32) has bit 5 set.
// raw holds the four records of each channel (record k at samples (k-1)N .. kN-1), N being
// the pre- plus post-trigger count; info already holds the frame's A1/A2 scales.
//  - Transforms the spectrum channel's four records (flat top, averaged as the settings say),
//    calling between_transforms after the first three (the caller may let the GUI draw
//    there), and fills thread_spectrum with 5M bins of 200 MHz / M (M = 2^floor(log2 N); as
//    many as fit) and the spectrum fields of info.
//  - For a tone the rates agree on above 3 MHz: folds all four records of every present channel
//    into one period and resamples it into samples 0..N-1 of raw at 50 points per division of
//    Time_Per_Div, aligned on the trigger crossing (clearing trailer byte 0 bit 2 when one is
//    found); sets Trig_Index, the sample periods and Recon_State 2.
//  - Otherwise leaves raw as it is with Recon_State 1.
// The reconstruction's statistics go into info either way. N outside 2 .. 40000, or a frame
// without any channel, gives Recon_State 1 and no spectrum.
void Multi_Rate_Reconstruct(Multi_Rate_State& state, const Multi_Rate_Settings& settings,
                            std::span<uint8_t, Trailer_Size> trailer, int N, Sample_Arrays& raw,
                            Frame_Record& info, std::span<double> thread_spectrum,
                            const std::function<void()>& between_transforms);
