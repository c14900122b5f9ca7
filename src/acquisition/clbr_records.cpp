#include "acquisition/clbr_records.h"

#include <cstring>

#include "acquisition/crc16.h"

Clbr_Block Zero_Clbr_Block;
Clbr_Block LAST_VALID_SYS_CLBR;

uint16_t Clbr_Block::Data_Crc() const { return Crc16_Block(bytes.data(), Data_Size); }

void Clbr_Block::Store_Crc() {
  const uint16_t crc = Data_Crc();
  bytes[62] = static_cast<uint8_t>(crc);
  bytes[63] = static_cast<uint8_t>(crc >> 8);
}

bool Clbr_Block::Crc_Ok() const { return Crc16_Block(bytes.data(), Size) == 0; }

void Clbr_Block::Copy_From(const uint8_t* src) { std::memcpy(bytes.data(), src, Size); }

void Clbr_Block::Copy_To(uint8_t* dst) const { std::memcpy(dst, bytes.data(), Size); }

Clbr_Block Default_Zero_Clbr() {
  Clbr_Block b;
  // Bytes 0..31: sixteen points, 10000 in the even-numbered words and 55000 in the odd ones
  // (the spare points included).
  for (size_t word = 0; word < 16; ++word)
    b.Set(Clbr_Field<uint16_t>{2 * word}, static_cast<uint16_t>(word % 2 ? 55000 : 10000));
  b.Set(Zero_Clbr_V, uint16_t{49648});
  b.Set(Zero_Clbr_V_Loaded, uint16_t{49648});
  b.Set(Zero_Clbr_dA1, uint16_t{55000});
  b.Set(Zero_Clbr_dA2, uint16_t{55000});
  return b;
}

Clbr_Block Default_Sys_Clbr() {
  Clbr_Block b;
  b.Set(Gen_Clbr_V1, int16_t{0});
  b.Set(Gen_Clbr_V2, int16_t{-27000});
  b.Set(Gen_Clbr_V3, int16_t{27000});
  constexpr uint8_t trims[ADC_Trims_Count] = {128, 128, 0, 0, 128, 128, 0, 0, 140, 2, 176, 140, 2};
  std::memcpy(b.bytes.data() + ADC_Trims_Offset, trims, ADC_Trims_Count);
  constexpr int16_t freq_points[Freq_Adj_Point_Count] = {-600, -300, 0, 300, 600};
  for (int k = 1; k <= Freq_Adj_Point_Count; ++k) b.Set(Freq_Adj_Point(k), freq_points[k - 1]);
  b.Set(DAC_CORR, uint8_t{64});
  return b;
}

void Set_Default_Clbr() {
  Zero_Clbr_Block = Default_Zero_Clbr();
  LAST_VALID_SYS_CLBR = Default_Sys_Clbr();
}
