#include "acquisition/crc16.h"

uint16_t Crc16_Block(const uint8_t* buffer, size_t length) {
  uint16_t crc = Crc16_Init;
  for (size_t i = 0; i < length; ++i) Crc16_Update(buffer[i], crc);
  return crc;
}
