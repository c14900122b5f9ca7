// The program's icon (data/program_icon.png, built into the program): its PNG bytes for the
// window's icon, and its pixels for the About box.
#pragma once

#include <cstdint>
#include <span>

#include "platform/ctl/controls.h"

std::span<const uint8_t> Program_Icon_Png();

// The icon over the dialogs' face colour (its transparent corners take that colour), decoded
// once; an empty view when the bytes cannot be read.
ctl::Pixel_View Program_Icon_On_Face();
