// The main window's own routines: its start-up, its close and the opening of handed-over
// files. The form itself (controls, bitmaps) is in window_state/mfrm.h; the handlers of each
// feature live in the units of that feature and are attached by the constructor (sc_main.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "window_state/mfrm.h"

extern uint8_t First_Paint;

// Opens a file handed to the program (command line, second instance, drop) by its extension
// in capitals: ".KVG" generator program, ".KVS" settings, anything else a data file.
void Open_By_Extension(TMFrm& form, const std::string& path);
