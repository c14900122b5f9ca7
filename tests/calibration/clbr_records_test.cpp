/*
 * Checks the byte layout and the default contents of the zero and system calibration records, and
 * the CRC that guards a record. The default tests first fill the global record with 0xEE, so a
 * byte that the defaults failed to write would show up even where 0 is expected. Values are then
 * read both through typed fields and as raw bytes, which ties each checked field to its place in
 * the record.
 */
#include "acquisition/clbr_records.h"

#include <gtest/gtest.h>

namespace {

TEST(ClbrRecords, DefaultsOfTheZeroRecord) {
  Zero_Clbr_Block.bytes.fill(0xEE);
  Set_Default_Clbr();
  const Clbr_Block& z = Zero_Clbr_Block;
  const Clbr_Field<uint16_t> points[] = {Zero_A1_P1, Zero_A1_P2, Zero_A1_P3, Zero_A1_P4,
                                         Zero_A1_P5, Zero_A1_P6, Zero_A2_P1, Zero_A2_P2,
                                         Zero_A2_P3, Zero_A2_P4, Zero_A2_P5, Zero_A2_P6};
  // Even entries default to 10000, odd ones to 55000.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(z.Get(points[i]), i % 2 ? 55000 : 10000) << i;
  // The spare points of each channel follow the same pattern.
  EXPECT_EQ(z.Get(Clbr_Field<uint16_t>{12}), 10000);
  // The number in the braces is a byte offset: 30 is the sixteenth two-byte value, index 15, which
  // is odd and so 55000.
  EXPECT_EQ(z.Get(Clbr_Field<uint16_t>{30}), 55000);
  EXPECT_EQ(z.Get(Zero_Clbr_V), 49648);
  EXPECT_EQ(z.Get(Zero_Clbr_V_Loaded), 49648);
  EXPECT_EQ(z.Get(Zero_Clbr_dA1), 55000);
  EXPECT_EQ(z.Get(Zero_Clbr_dA2), 55000);
  EXPECT_EQ(z.Get(Zero_Shift), 0);
  EXPECT_EQ(z.Get(Zero_Shift_A2), 0);
  // This range includes the last two bytes, which hold the CRC once it is stored.
  for (size_t i = 42; i < 64; ++i) EXPECT_EQ(z.bytes[i], 0) << i;
}

TEST(ClbrRecords, DefaultsOfTheSystemRecord) {
  LAST_VALID_SYS_CLBR.bytes.fill(0xEE);
  Set_Default_Clbr();
  const Clbr_Block& s = LAST_VALID_SYS_CLBR;
  EXPECT_EQ(s.Get(Gen_Clbr_V1), 0);
  EXPECT_EQ(s.Get(Gen_Clbr_V2), -27000);
  EXPECT_EQ(s.Get(Gen_Clbr_V3), 27000);
  // -27000 is 0x9688, stored low byte first.
  EXPECT_EQ(s.bytes[2], 0x88);
  EXPECT_EQ(s.bytes[3], 0x96);
  const uint8_t trims[13] = {128, 128, 0, 0, 128, 128, 0, 0, 140, 2, 176, 140, 2};
  // The expected list has 13 entries, so ADC_Trims_Count must not exceed that.
  for (size_t i = 0; i < ADC_Trims_Count; ++i) EXPECT_EQ(s.bytes[ADC_Trims_Offset + i], trims[i]);
  EXPECT_EQ(s.Get(ADC0_GAIN), 128);
  EXPECT_EQ(s.Get(Dith_PH_A1), 176);
  EXPECT_EQ(s.Get(Dith_RC_A2), 2);
  const int16_t points[5] = {-600, -300, 0, 300, 600};
  // Frequency points are numbered from 1, the array from 0.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(s.Get(Freq_Adj_Point(k)), points[k - 1]);
  EXPECT_EQ(s.Get(DAC_CORR), 64);
  for (size_t i : {6, 7, 21}) EXPECT_EQ(s.bytes[i], 0) << i;
  for (size_t i = 33; i < 64; ++i) EXPECT_EQ(s.bytes[i], 0) << i;
}

TEST(ClbrRecords, SignedFieldsRoundTripThroughTheirBytes) {
  Clbr_Block b;
  b.Set(ADC1_OFFSET, int8_t{-128});
  b.Set(Zero_Shift_A2, int8_t{-1});
  // The lowest 16-bit value is 0x8000, stored as 00 then 80.
  b.Set(Freq_Adj_Point(5), int16_t{-32768});
  EXPECT_EQ(b.bytes[11], 0x80);
  EXPECT_EQ(b.Get(ADC1_OFFSET), -128);
  EXPECT_EQ(b.Get(Zero_Shift_A2), -1);
  EXPECT_EQ(b.bytes[30], 0x00);
  EXPECT_EQ(b.bytes[31], 0x80);
  EXPECT_EQ(b.Get(Freq_Adj_Point(5)), -32768);
}

TEST(ClbrRecords, StoredCrcChecksAndAnyChangedByteBreaksIt) {
  Clbr_Block b = Default_Sys_Clbr();
  EXPECT_FALSE(b.Crc_Ok());  // defaults leave the CRC bytes 0
  b.Store_Crc();
  EXPECT_TRUE(b.Crc_Ok());
  // The CRC sits in the last two bytes, low byte first.
  EXPECT_EQ(b.bytes[62] | b.bytes[63] << 8, b.Data_Crc());
  // One bit is flipped at the start, middle and end of the data and in both CRC bytes.
  for (size_t i : {0, 33, 61, 62, 63}) {
    Clbr_Block c = b;
    c.bytes[i] ^= 0x10;
    EXPECT_FALSE(c.Crc_Ok()) << i;
  }
}

}  // namespace
