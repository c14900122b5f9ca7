// Turning numbers into what the user reads.
#pragma once

#include <cstdint>
#include <string>

// Formats Value, given in the base unit of `Unit` (0 time in ns, 1 voltage in uV, 2 frequency in
// Hz, 3 capacitance in pF, 4 inductance in nH, 5 resistance in ohms, 6 power in uW), with an SI
// prefix and the unit. Resolution <= 0 asks for |Resolution| significant digits, > 0 for a
// resolution of 10^(Resolution - 4) base units. Compact drops the blank (and for voltage all
// but the prefix letter).
std::string Format_Value_Unit(double Value, int32_t Unit, int32_t Resolution, bool Compact);

