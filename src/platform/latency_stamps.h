// Time stamps of a frame's way from the link to the window, for the latency benchmark
// (bench/latency.cpp). Off unless KORVIX_LATENCY_LOG names a folder at start; then program.log
// there gets one line per event, times on the monotonic clock in nanoseconds:
//   R <n> <trailer hash> <1 taken, 0 dropped> <ns> <worker CPU ns>   a data frame with a good CRC
//   P <n> <ns>                                                       frame n reached the window
// A frame is numbered in the order the frames with a good CRC came in; the hash (FNV-1a of its
// 160 trailer bytes) ties it to the simulated instrument's own log of when it left the wire.
#pragma once

#include <cstddef>
#include <cstdint>

namespace latency {

// True when the stamps are switched on (read once).
bool On();
// FNV-1a, 64 bits.
uint64_t Hash(const uint8_t* bytes, size_t n);
// Worker: a data frame with a good CRC was parsed; `taken` when acquisition takes it.
void Frame_Received(const uint8_t* trailer, bool taken);
// Worker: the last frame taken is the one frame processing now put into the traces.
void Frame_Processed();
// GUI thread: the redraw drew the processed frame into the back buffer.
void Frame_Drawn();
// GUI thread: the window painted the back buffer; the first paint after a drawn frame is stamped.
void Window_Painted();

}  // namespace latency
