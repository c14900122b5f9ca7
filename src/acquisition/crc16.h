// CRC-16 of the instrument link and of the calibration records: the reflected polynomial 0xA001,
// initial value 0xFFFF, no final XOR. Appended low byte first, so a block followed by its CRC
// has the CRC 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint16_t Crc16_Init = 0xFFFF;

namespace crc16_detail {
constexpr std::array<uint16_t, 256> Make_Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
    table[i] = c;
  }
  return table;
}
}  // namespace crc16_detail

// One entry per value of (register XOR byte) & 0xFF.
inline constexpr std::array<uint16_t, 256> Crc16_Table = crc16_detail::Make_Table();

// One step: feeds `byte` into the running register `crc`.
inline void Crc16_Update(uint8_t byte, uint16_t& crc) {
  crc = static_cast<uint16_t>(Crc16_Table[(crc ^ byte) & 0xFF] ^ (crc >> 8));
}
// Feeds `length` bytes into the register `crc` and returns it: the same as that many
// Crc16_Update steps, eight bytes at a time where it can.
uint16_t Crc16_Run(uint16_t crc, const uint8_t* buffer, size_t length);
// The CRC of `length` bytes.
inline uint16_t Crc16_Block(const uint8_t* buffer, size_t length) {
  return Crc16_Run(Crc16_Init, buffer, length);
}
