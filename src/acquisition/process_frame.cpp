#include "acquisition/process_frame.h"

// Frame processing is not built yet: accepted frames change nothing.
void Process_Frame(const uint8_t*, size_t, const uint8_t*, size_t, const uint8_t*) {}
