// Generator programs (.kvg) in the running program: the "Open AWG File..." command, reading and
// assembling a program (awg_asm.h), its summary or error report, the listing "kvg.lst" beside
// the program, and the apply step that hands a good program to the generator. What the others
// call of it is in files/services.h.
#pragma once

#include <cstddef>

#include "files/services.h"

// A longer .kvg file is refused (a program has at most 2048 words; this leaves ample room for
// comments).
constexpr size_t Awg_Max_File_Size = size_t{4} << 20;
