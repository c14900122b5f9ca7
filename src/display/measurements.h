// The numbers the measurement readouts show of a frame, computed in one place for the screen
// and for whoever else reports them (the remote control), in the units the value formatter
// takes (microvolts, nanoseconds, hertz). A value the readout shows as "..." is NaN.
#pragma once

#include <cstdint>
#include <span>

#include "acquisition/frame_record.h"

class TMFrm;

// Peak-to-peak, mean (Vdc) and AC rms value of A1 or A2, in microvolts at the probe tip.
struct Channel_Measurements {
  double vpp_uv, vdc_uv, vrms_uv;
};
Channel_Measurements Measure_Channel(const Frame_Record& r, Channel ch);

// The frequency counter's reading: its source (Freq_Meter_Flags & 0x0F: 1 A1, 2 A2, 3..6
// D1..D4, 7 the D3/D4 pair, 8..13 a trigger condition), and what each of its modes shows.
enum class Counter_State { Valid, None, Overflow };  // a value, "...", "ovf"
struct Counter_Reading {
  uint32_t source = 0;
  // Frequency mode: the counter's frequency, or the reconstruction's (ets) when the counter
  // has none and the frame is an equivalent-time one.
  Counter_State frequency_state = Counter_State::None;
  double frequency_hz = 0;
  bool ets = false;
  // Period and counter mode: the period and the event count.
  Counter_State period_state = Counter_State::None;
  double period_ns = 0;
  Counter_State count_state = Counter_State::None;
  uint32_t count = 0;
};
Counter_Reading Read_Counter(const Frame_Record& r);

// The spectral peak of a channel's spectrum: its frequency and its level in the vertical scale
// of the spectrum view (dBV, or dBm at 50, 75 or 600 ohm for FFT_Scale 1..3).
struct Peak_Reading {
  bool valid;
  double frequency_hz, level_db;
};
Peak_Reading Read_Spectral_Peak(const Frame_Record& r, Channel ch, int32_t fft_scale);
// dB from dBV to the scale: 0 for dBV, 10 log10(1000 / R) for dBm at R ohm.
double FFT_Scale_Offset(int32_t fft_scale);

// The spectrum the view shows, as the painter draws it (GUI thread, in the redraw that drew it
// or after it): the power sums of `count` bins from 0 Hz up, `bin_hz` apart, each divided by
// `divisor` for the power.
struct Spectrum_View {
  bool shown = false;
  std::span<const double> sums;
  int count = 0;
  double divisor = 1;
  double bin_hz = -1;
  bool a1 = true;  // A1's spectrum, else A2's
};
Spectrum_View Spectrum_On_Show(const TMFrm& form, const Frame_Record& fr);
