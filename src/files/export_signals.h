// The samples of the shown channels as the sample exports for other tools (sigrok session, VCD)
// take them: one time grid for all channels, and each channel's name and value at every grid
// point.
//
// The grid is the logic inputs' sampling when a logic input is exported (an analog sample then
// holds for the logic samples it spans, as the text table carries it), else the analog
// sampling. It covers what the traces hold: at most Trace_Set::Length points. With the peak
// detector each channel gives two signals, its minimum and its maximum ("A1_MIN", "A1_MAX").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/frame_record.h"

struct Export_Signal {
  std::string name;  // the program's name of the channel: "A1", "D3"; "A1_MIN" / "A1_MAX"
  Channel channel = Channel::A1;
  bool maximum = false;  // reads the channel's maximum array
  bool Analog() const { return channel == Channel::A1 || channel == Channel::A2; }
};

struct Export_Signals {
  int64_t period_ps = 0;  // time from one grid point to the next
  int32_t count = 0;      // grid points
  int64_t ratio = 1;      // grid points an analog sample holds for
  std::vector<Export_Signal> analog, logic;
  bool Empty() const { return count <= 0 || period_ps <= 0 || (analog.empty() && logic.empty()); }
};

// Logic samples per analog sample: Sample_Period_Ps / Digital_Period_Ps, 1 when a period is not
// positive or the digital one is the longer. The text table carries an analog value on every
// ratio-th line.
int64_t Analog_Ratio(const Frame_Record& r);

// The program's name of channel ch (0 A1 ... 5 D4).
std::string Channel_Name(int ch);

// The signals of the channels in `mask` (bit 0 A1 ... bit 5 D4) of the frame `r`; Empty() when
// the frame holds none of them, or no sample period a record can have.
Export_Signals Shown_Signals(const Frame_Record& r, int mask);

// An analog signal's value at grid point i in volts; NaN where the trace holds no sample.
double Signal_Volts(const Frame_Record& r, const Trace_Set& traces, const Export_Signals& s,
                    const Export_Signal& signal, int32_t i);
// A logic signal's level at grid point i: a code of 128 or more (no sample included) reads 1,
// as in the text table.
bool Signal_High(const Trace_Set& traces, const Export_Signal& signal, int32_t i);

// Microvolts of an analog code with the frame's scale and zero of A1 or A2; NaN for a code
// above 0xFF00 or below 0 (no sample).
double Code_Microvolts(const Frame_Record& r, Channel ch, int32_t code);

// The sample rate of a grid in hertz, exactly when it is a whole number of hertz (the period
// divides a second); 0 when it is not (0.2 Hz, 2.5 Hz at the slow time bases).
int64_t Whole_Grid_Rate_Hz(const Export_Signals& s);
// The sample rate of a grid in hertz, whole or not.
double Grid_Rate_Hz(const Export_Signals& s);
