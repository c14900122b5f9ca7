// The language of the program's texts: every caption and message, down to the safe file's
// errors, picks its English or Russian text by this flag. The main window sets it from its
// language menu (GUI thread).
#pragma once

#include <cstdint>

extern uint8_t Lang_Russian;  // non-zero: every caption and message in Russian
