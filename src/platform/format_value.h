// Values as the user reads them: numbers with an SI prefix and their unit, and the short numbers
// of the charts' labels. Used by every readout, caption and message.
#pragma once

#include <cstdint>
#include <string>

// Formats Value, given in the base unit of `Unit` (0 time in ns, 1 voltage in uV, 2 frequency in
// Hz, 3 capacitance in pF, 4 inductance in nH, 5 resistance in ohms, 6 power in uW), with an SI
// prefix and the unit. Resolution <= 0 asks for |Resolution| significant digits, > 0 for a
// resolution of 10^(Resolution - 4) base units. Compact drops the blank (and for voltage all
// but the prefix letter).
std::string Format_Value_Unit(double Value, int32_t Unit, int32_t Resolution, bool Compact);
// A value with no decimals when its fractional part is below 0.01 in magnitude, else with one
// (the Smith chart's labels, the antenna analyser's reference impedance). NaN gives "NAN".
std::string Format_Short_Number(double value);
