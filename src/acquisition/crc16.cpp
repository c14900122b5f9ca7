#include "acquisition/crc16.h"

namespace {

// Slice[k][b]: the register change of byte b followed by k zero bytes, so eight bytes fold into
// the register with eight independent lookups instead of a chain of eight.
constexpr std::array<std::array<uint16_t, 256>, 8> Make_Slices() {
  std::array<std::array<uint16_t, 256>, 8> s{};
  s[0] = Crc16_Table;
  for (size_t k = 1; k < s.size(); ++k)
    for (size_t i = 0; i < 256; ++i)
      s[k][i] = static_cast<uint16_t>((s[k - 1][i] >> 8) ^ Crc16_Table[s[k - 1][i] & 0xFF]);
  return s;
}
constexpr auto Slice = Make_Slices();

}  // namespace

uint16_t Crc16_Run(uint16_t crc, const uint8_t* p, size_t length) {
  for (; length >= 8; length -= 8, p += 8) {
    const unsigned x = crc ^ (p[0] | p[1] << 8);
    crc = static_cast<uint16_t>(Slice[7][x & 0xFF] ^ Slice[6][x >> 8] ^ Slice[5][p[2]] ^
                                Slice[4][p[3]] ^ Slice[3][p[4]] ^ Slice[2][p[5]] ^
                                Slice[1][p[6]] ^ Slice[0][p[7]]);
  }
  for (; length > 0; --length) Crc16_Update(*p++, crc);
  return crc;
}
