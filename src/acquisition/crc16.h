// CRC-16 of the instrument link and of the calibration records: the reflected polynomial 0xA001,
// initial value 0xFFFF, no final XOR. Appended low byte first, so a block followed by its CRC
// has the CRC 0.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t Crc16_Init = 0xFFFF;

// The CRC of `length` bytes.
uint16_t Crc16_Block(const uint8_t* buffer, size_t length);
// One step: feeds `byte` into the running register `crc`.
void Crc16_Update(uint8_t byte, uint16_t& crc);
