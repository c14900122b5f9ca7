#include "acquisition/crc16.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> Make_Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint16_t, 256> Crc16_Table = Make_Table();

}  // namespace

void Crc16_Update(uint8_t byte, uint16_t& crc) {
  crc = static_cast<uint16_t>(Crc16_Table[(crc ^ byte) & 0xFF] ^ (crc >> 8));
}

uint16_t Crc16_Block(const uint8_t* buffer, size_t length) {
  uint16_t crc = Crc16_Init;
  for (size_t i = 0; i < length; ++i) Crc16_Update(buffer[i], crc);
  return crc;
}
