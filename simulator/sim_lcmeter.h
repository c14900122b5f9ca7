// The LC meter's measuring circuit: the generator's sine, through its source resistance, across
// a component from the output to ground, with A1 across the component (A1's own 1 MOhm, and an
// optional input capacitance, in parallel). Switched on by KORVIX_SIM_LC (README.md); without
// it A1 carries its default signal.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <string>

namespace sim {

using Register_Space = std::array<uint8_t, 160>;

struct Lc_Setup {
  enum class Part { Off, Open, R, L, C };
  Part part = Part::Off;
  double value = 0;          // ohms, henries or farads
  double source_ohms = 50;   // the generator's output resistance, with any adaptor in series
  double input_farads = 0;   // A1's input capacitance
  std::string file;          // not empty: the setup is read from this file for every frame
};

// Parses "open", "r,<ohms>", "l,<henries>" or "c,<farads>", each optionally followed by
// ",rg=<ohms>" and ",cin=<farads>"; values take the suffixes p, n, u, m, k and M. False (and
// `out` untouched) for anything else.
bool Parse_Lc_Setup(const std::string& text, Lc_Setup& out);
// The setup an environment value asks for: a setup as above, or "@<path>" for a file holding one
// (re-read at every frame; a missing or unreadable file leaves the circuit open). Unset, empty
// or not understood: off.
Lc_Setup Read_Lc_Setup(const char* env);

// The circuit's transfer from the generator's open-circuit voltage to A1 at f (Hz).
std::complex<double> Lc_Transfer(const Lc_Setup& s, double f);

// The voltage A1 sees through one frame whose first sample is taken at `origin` (seconds), with
// the generator as the registers set it (plain sine: frequency from the DDS word, peak-to-peak
// amplitude 0xFF7E mV, centred on 0 V, phase from the DDS accumulator as the trailer reports it).
class Lc_Signal {
 public:
  Lc_Signal(const Lc_Setup& setup, const Register_Space& regs, double origin);
  bool Active() const { return active_; }
  double A1_uV(double t) const;
  // The converter's dither (0xFF42 bit 0) at the sample taken at t, in 16-bit sample codes:
  // triangular, within one 8-bit step either way, the same for the same t. 0 when off.
  double Dither_Codes(double t) const;

 private:
  bool active_ = false, dither_ = false;
  double peak_uV_ = 0, omega_ = 0, phase0_ = 0, t0_ = 0;
};

}  // namespace sim
