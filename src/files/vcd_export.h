// The shown channels of a frame as a Value Change Dump (".vcd"), which GTKWave, PulseView,
// sigrok-cli and HDL tools read: the logic inputs as 1-bit wires, A1 and A2 as real variables in
// volts, each under the program's own name, in one scope named after the program.
//
// The timescale is the coarsest power-of-ten unit (1, 10 or 100 of ps, ns, us, ms or s) that
// divides the sample period; the period is a whole number of picoseconds, so every time in the
// file is exact. A value is written at time 0 and then wherever it changes; a place where the
// trace holds no analog sample keeps the value before it. The last time stamp is the end of the
// last sample.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/frame_record.h"
#include "files/export_origin.h"
#include "files/export_signals.h"

// The timescale for a sample period: its text ("1 ns", "100 ps") and its length in ps.
struct Vcd_Timescale {
  std::string text;
  int64_t unit_ps = 1;
};
Vcd_Timescale Vcd_Timescale_For(int64_t period_ps);

// The whole file. `s` must not be Empty().
std::string Encode_Vcd(const Frame_Record& r, const Trace_Set& traces, const Export_Signals& s,
                       const Export_Origin& origin);
