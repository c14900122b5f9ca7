// The FPGA configuration image kept in the program's data (a 32-bit length followed by the
// bytes; data/ builds it), and how it travels: by asynchronous bit-bang of the USB chip's pins,
// two pin bytes per image bit, most significant bit first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr uint32_t FPGA_Image_Length = 337202;

// The image's bytes, as long as its stored length says.
std::span<const uint8_t> FPGA_Image_Bytes();

// Bit-bang pins: bit 0 configuration data, bit 2 configuration clock, bit 7 the FPGA's
// configuration reset (0 resets it).
constexpr uint8_t Pin_Data = 0x01, Pin_Clock = 0x04, Pin_Reset = 0x80;
constexpr uint8_t Bit_Bang_Mask = Pin_Data | Pin_Clock | Pin_Reset;
constexpr size_t Pin_Bytes_Per_Image_Byte = 16;

// Expands image bytes into pin bytes (`out` holds 16 per byte): for each bit, MSB first,
// 0x80 | bit (clock low), then 0x84 | bit (clock high). Returns the number written.
size_t FPGA_Pin_Bytes(std::span<const uint8_t> image_bytes, uint8_t* out);

// Sent after the image: 64 clock pulses with data 1, as pairs 0x85, 0x81.
constexpr size_t FPGA_Tail_Pairs = 64;
// The raw bytes that start the configured instrument (no preamble, no CRC).
constexpr std::array<uint8_t, 3> FPGA_Start_Command = {0xA5, 0x00, 0x00};
