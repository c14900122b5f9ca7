// Asynchronous serial (RS232) frames decoded from one sampled line of the current frame: start
// bit, 2..32 data bits, optional parity, 1 or 2 stop bits.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "acquisition/services.h"

// One decoded word; four little-endian 32-bit words.
struct Decoded_Byte {
  uint32_t Flags = 0;  // Decoded_Parity_Error, Decoded_Framing_Error
  uint32_t Value = 0;  // the data word
  int32_t Start = 0;   // sample index where the start bit begins
  int32_t End = 0;     // sample index half a bit after the middle of the last stop bit
};
static_assert(sizeof(Decoded_Byte) == 16);
constexpr uint32_t Decoded_Parity_Error = 1;   // " PE"
constexpr uint32_t Decoded_Framing_Error = 2;  // " FE": a stop bit read low
constexpr int Decoded_Max = 2000;

// The words of the RXD and TXD lines of the frame on show: filled by the frame painter, listed
// by the serial-decoder dialog (GUI thread only).
extern std::array<Decoded_Byte, Decoded_Max> Decoded_Rxd, Decoded_Txd;
extern int32_t Decoded_Rxd_Count, Decoded_Txd_Count;

enum RS232_Parity : int32_t { Parity_None = 0, Parity_Even, Parity_Odd, Parity_Ignore };
