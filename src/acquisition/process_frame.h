// Turning one accepted data frame into the frame record, traces, spectra and sweep points.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs on the worker for the last accepted frame of a driver read: the analog byte stream,
// the digital byte stream and the 160-byte trailer.
void Process_Frame(const uint8_t* analog, size_t analog_len, const uint8_t* digital,
                   size_t digital_len, const uint8_t* trailer);
