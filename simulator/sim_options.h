// The simulated instrument's options as the environment sets them (README.md, "Options").
#pragma once

#include <string>

#include "sim_faults.h"
#include "sim_instrument.h"

namespace sim {

// The options of an instrument behind a chip with the USB description `description`, read from
// the environment now, with the faults in force.
Options Read_Options(const std::string& description, const Faults& faults);

}  // namespace sim
