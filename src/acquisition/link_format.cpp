/*
 * Computes the preamble, the data-frame part sizes and the block-write body, in which length and
 * CRC are filled in last because they depend on the blocks.
 */
#include "acquisition/link_format.h"

#include "acquisition/crc16.h"

std::array<uint8_t, Preamble_Length + 1> Packet_Preamble() {
  std::array<uint8_t, Preamble_Length + 1> p{};
  for (size_t i = 0; i < Preamble_Length; ++i) p[i] = Preamble_Pattern[i % 3];
  p[Preamble_Length] = Packet_Start_Byte;
  return p;
}

Frame_Sizes Data_Frame_Sizes(uint8_t m, size_t n) {
  Frame_Sizes s;
  const bool packed = m & 0x10;
  s.analog = (m & 1 ? n : 0) + (m & 2 ? n : 0);
  // Unpacked digital groups travel in the analog part, so the factor 4 below covers them too. For
  // n = 1000, m = 0x0F gives 2500 analog bytes; m = 0x1F gives 2000 analog and 4000 digital.
  if (!packed) s.analog += (m & 4 ? n / 4 : 0) + (m & 8 ? n / 4 : 0);
  if (m & 0x20) s.analog *= 4;
  if (packed) s.digital = (m & 4 ? 2 * n : 0) + (m & 8 ? 2 * n : 0);
  return s;
}

std::vector<uint8_t> Block_Write_Body(std::span<const Write_Block> blocks) {
  if (blocks.size() > 255) return {};
  for (const Write_Block& b : blocks)
    if (b.data.size() > 255) return {};
  std::vector<uint8_t> body{0, static_cast<uint8_t>(blocks.size())};
  for (const Write_Block& b : blocks) {
    body.push_back(static_cast<uint8_t>(b.data.size()));
    body.push_back(static_cast<uint8_t>(b.address));
    body.push_back(static_cast<uint8_t>(b.address >> 8));
    body.insert(body.end(), b.data.begin(), b.data.end());
  }
  // Must precede the CRC, which covers this byte. One 128-byte block: 133 bytes so far, length
  // 132.
  body[0] = static_cast<uint8_t>(body.size() - 1);
  const uint16_t crc = Crc16_Block(body.data(), body.size());
  body.push_back(static_cast<uint8_t>(crc));
  body.push_back(static_cast<uint8_t>(crc >> 8));
  return body;
}
