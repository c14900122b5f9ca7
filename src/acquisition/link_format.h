// The framing of the instrument link, both directions: preamble and start byte, the status
// packet and the data frame the instrument sends, and the block-write packet the program sends.
// Multi-byte values are little-endian. Every packet ends with its CRC-16 (crc16.h), low byte
// first, over everything after the start byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Three bytes repeated 8 times, then the start byte. A receiver accepts the start byte after at
// least Preamble_Length chained preamble bytes.
constexpr std::array<uint8_t, 3> Preamble_Pattern = {0xAA, 0x0F, 0x55};
constexpr size_t Preamble_Length = 24;
constexpr uint8_t Packet_Start_Byte = 0x00;
// The preamble and the start byte as one write.
std::array<uint8_t, Preamble_Length + 1> Packet_Preamble();

// Status packet: after the start byte the type byte, the payload and the CRC.
constexpr uint8_t Status_Type_Byte = 0x5A;
constexpr size_t Status_Payload_Size = 160;
namespace status {
constexpr size_t Kind = 0;            // Kind_Started, Kind_Ack or any other value (periodic)
constexpr size_t Firm_Ver = 1;        // version - 300
constexpr size_t Fpga_Ver = 2;        // version - 300
constexpr size_t Flash_Failure = 3;
constexpr size_t Device_Type = 4;     // u16
constexpr size_t Flash_Hash = 6;      // u16
constexpr size_t Fpga_Dna = 8;        // u64
constexpr size_t Status_Bits = 16;    // bit 7 PIN; bits 0, 1 generator program state
constexpr size_t Fm_Flags = 17;
constexpr size_t Fm_Count = 18;       // u32
constexpr size_t Fm_Ticks = 22;       // u32
constexpr size_t Zero_Clbr = 26;      // 64 bytes
constexpr size_t Sys_Clbr = 90;       // 64 bytes
constexpr size_t Vcc_Raw = 154;       // u16, 6600 mV / 65536 per unit
constexpr size_t On_Cnt = 156;        // u16
constexpr size_t Image_Check = 158;   // u16, not read by the program (the simulator's image CRC)
constexpr uint8_t Kind_Started = 2;   // the instrument runs after its FPGA configuration
constexpr uint8_t Kind_Ack = 3;       // acknowledge of a block-write packet
}  // namespace status

// Data frame: after the start byte the mask byte m (never Status_Type_Byte), L analog bytes,
// D digital bytes, the trailer and the CRC. The trailer mirrors the register image (byte n is
// register 0xFF00 + n) with measured values over the slots named here.
constexpr size_t Trailer_Size = 160;
namespace trailer {
constexpr size_t Status = 0;          // ring valid 0, ring filled 1, not triggered 2, TV 3-4, overdrive A1 5, A2 6
constexpr size_t Tv_Line = 17;        // u16
constexpr size_t Event_Time = 22;     // u32, 5 ns; 0xFFFFFFFF = none
constexpr size_t Channel_Mask = 32;
constexpr size_t Sequence = 35;
constexpr size_t Ring_Position = 40;  // u16
constexpr size_t Ring_Write = 42;     // u16
constexpr size_t Trig_Sample_Before = 44;
constexpr size_t Trig_Sample_After = 45;
constexpr size_t Device_Type = 46;    // u16
constexpr size_t Gen_Phase = 118;     // u16, upper bits of the generator's phase accumulator
}  // namespace trailer

// Sizes of a data frame's analog and digital parts for mask byte m and record length n.
struct Frame_Sizes {
  size_t analog = 0, digital = 0;
};
Frame_Sizes Data_Frame_Sizes(uint8_t mask, size_t record_length);

// One block of a block-write packet: `count` data bytes for device address `address`.
struct Write_Block {
  uint16_t address;
  std::span<const uint8_t> data;  // at most 255 bytes
};
// The body of a block-write packet (what follows the preamble and start byte): the length
// byte, the block count, each block's count, address and data, then the CRC. The length byte
// holds the number of bytes after it up to the CRC, exclusive, modulo 256. Empty when a block
// has more than 255 bytes or there are more than 255 blocks (the counts would not fit).
std::vector<uint8_t> Block_Write_Body(std::span<const Write_Block> blocks);

// Little-endian helpers over byte buffers.
constexpr uint16_t Get_U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
constexpr uint32_t Get_U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
constexpr void Put_U16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void Put_U32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
