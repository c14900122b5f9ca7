// Known loads and networks for the analysers, so that every view and readout can be checked
// against an answer worked out by hand: a series RLC for the antenna analyser, a band-pass
// network for the network analyser.
#pragma once

#include <complex>
#include <string>
#include <vector>

namespace sim {

struct Load_Model {
  enum class Kind { None, Series_RLC, Band_Pass } kind = Kind::None;
  double ohms = 0, henries = 0, farads = 0;  // Series_RLC (0 henries: none; 0 farads: none)
  double centre_hz = 1e6, q = 1, gain = 1;   // Band_Pass
};

// A 50 ohm termination: what the analyser's port holds unless told otherwise.
inline Load_Model Termination() {
  Load_Model m;
  m.kind = Load_Model::Kind::Series_RLC;
  m.ohms = 50;
  return m;
}

// The comma-separated fields of "rlc,<ohms>,<henries>,<farads>", "load,<ohms>[,<farads>]" or
// "bandpass,<centre Hz>,<Q>[,<gain>]"; false (model unchanged) for any other kind. A missing or
// unreadable number takes its default (50 ohms, no inductance, no capacitance; centre 1 MHz,
// Q 1, gain 1).
bool Parse_Load(const std::vector<std::string>& fields, Load_Model& model);

// The network's transfer at f (Hz) for a network model: gain / (1 + j Q (f / f0 - f0 / f)).
// False for a load.
bool Load_Transfer(const Load_Model& model, double f_hz, std::complex<double>& h);
// The load's reflection coefficient against 50 ohms at f (Hz). False for a network.
bool Load_Reflection(const Load_Model& model, double f_hz, std::complex<double>& gamma);

}  // namespace sim
