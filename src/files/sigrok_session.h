// The shown channels of a frame as a sigrok session file (the session format's version 2, ".sr"),
// which PulseView and sigrok-cli open.
//
// The file is a zip archive (built by libzip) of:
// - "version": the text "2";
// - "metadata": one device with the grid's sample rate in hertz (a whole number: the format holds
//   no other, so a grid whose rate is not whole is refused), its logic channels as
//   probe1.. and its analog channels numbered on after them (analog<n>), each under the
//   program's own name (Export_Signal::name);
// - "logic-1-1": one byte a sample, bit k the level of logic channel k + 1 (when there are logic
//   channels);
// - "analog-1-<n>-1" for each analog channel n: its samples as little-endian 32-bit floats in
//   volts (NaN where the trace holds no sample).
// Every channel has one sample per grid point (export_signals.h).
#pragma once

#include <string>

#include "acquisition/frame_record.h"
#include "files/export_signals.h"

// True when the session can hold the grid's sample rate: a whole number of hertz.
bool Sigrok_Holds_Rate(const Export_Signals& s);

// The session file's bytes in `out`; false when the archive could not be built (`error` then
// gives the zip library's reason) or the rate is not one the session holds (`error` says so).
// `s` must not be Empty().
bool Encode_Sigrok_Session(const Frame_Record& r, const Trace_Set& traces, const Export_Signals& s,
                           std::string& out, std::string& error);
