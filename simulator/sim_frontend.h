// The analyser's front end and what is connected to it: the loads and standards the receiver
// can measure, and a non-ideal front end that puts its own errors on every reading, so that an
// uncorrected sweep of a known load is visibly wrong and a calibrated one right.
#pragma once

#include <complex>
#include <string>

namespace sim {

struct Analyser_Response;

// The reflection errors of the antenna analyser's bridge at f: directivity e00, source match
// e11 and tracking e01; it reads e00 + e01 G / (1 - e11 G) for a load of reflection G.
struct Reflection_Terms {
  std::complex<double> e00, e11, e01;
};
Reflection_Terms Front_End_Reflection_Terms(double f_hz);
// The network analyser's own response at f: it reads the device's transfer times this.
std::complex<double> Front_End_Response(double f_hz);

// The reading of a reflection G or a transfer H through the front end (ideal: unchanged).
std::complex<double> Front_End_Reflection(bool real, std::complex<double> gamma, double f_hz);
std::complex<double> Front_End_Transfer(bool real, std::complex<double> h, double f_hz);

// "through", "lowpass,<corner Hz>", "load,<ohms>[,<farads>]", "open" or "short". False (and
// `out` unchanged) for anything else.
bool Parse_Analyser(const std::string& text, Analyser_Response& out);

// What is connected now: the first line of the file `file` when it names a connection (so
// that a test or a user can swap the standards while the instrument runs), else `fixed`.
Analyser_Response Connected_Analyser(const Analyser_Response& fixed, const std::string& file);

}  // namespace sim
