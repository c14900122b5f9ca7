// The antenna-analyser sweep as a Touchstone 1.1 one-port file (".s1p"), which circuit
// simulators, network-analyser programs and RF tools read.
//
// Comment lines ("!") name the program, the model, the date, the calibration in use and how S11
// was formed; then the option line "# Hz S RI R <Z0>"; then one line a point: the frequency in
// hertz and S11 as its real and imaginary part. S11 = (Z - Z0) / (Z + Z0) of the impedance the
// screen shows for the point, Z0 the program's reference impedance; an infinite impedance gives
// S11 = 1. Points that are no number are left out, and so is a point whose frequency is not above
// the one before it, so that the frequencies rise as the format asks. Plain ASCII, lines end in
// CR LF; a character of a name that is not printable ASCII is written as "?".
#pragma once

#include <string>
#include <vector>

#include "files/export_origin.h"
#include "files/sweep_rows.h"

// `calibration`: what the calibration comment says ("none", or the calibration and its file).
std::string Encode_Touchstone(const std::vector<Sweep_Row>& rows, double z0, const Export_Origin& origin,
                              const std::string& calibration);
