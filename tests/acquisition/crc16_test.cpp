/*
 * Checks a 16-bit CRC through its three entry points: whole blocks, single-byte updates, and runs
 * continued from a given state. Fixed vectors pin the result, and the other tests tie the entry
 * points to each other. An empty block returns the initial value 0xFFFF, and a block with its CRC
 * appended low byte first yields 0.
 */
#include "acquisition/crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

uint16_t Crc_Of(const char* text) {
  return Crc16_Block(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

TEST(Crc16, KnownVectors) {
  EXPECT_EQ(Crc_Of("abc"), 0x5749);
  EXPECT_EQ(Crc_Of("123456789"), 0x4B37);
  EXPECT_EQ(Crc16_Block(nullptr, 0), 0xFFFF);
}

TEST(Crc16, BlockFollowedByItsCrcLowByteFirstHasResidueZero) {
  std::vector<uint8_t> block = {0x5A, 0x02, 0x10, 0x00, 0xFF, 0x80};
  const uint16_t crc = Crc16_Block(block.data(), block.size());
  block.push_back(static_cast<uint8_t>(crc));
  block.push_back(static_cast<uint8_t>(crc >> 8));
  EXPECT_EQ(Crc16_Block(block.data(), block.size()), 0);
  block[2] ^= 0x01;
  EXPECT_NE(Crc16_Block(block.data(), block.size()), 0);
}

TEST(Crc16, UpdateByteByByteAgreesWithTheBlockAcrossAnySplit) {
  const char* text = "123456789";
  uint16_t crc = Crc16_Init;
  for (const char* p = text; *p; ++p) Crc16_Update(static_cast<uint8_t>(*p), crc);
  EXPECT_EQ(crc, 0x4B37);

  // Runs of any length from any offset (the eight-byte steps and the byte steps meet anywhere).
  std::vector<uint8_t> bytes(100);
  // The odd multiplier makes all 100 bytes distinct, so a skipped or swapped byte shows.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 167 + 13);
  for (size_t from = 0; from < 9; ++from)
    for (size_t length = 0; from + length <= bytes.size(); ++length) {
      // A start other than the initial value proves that the run continues the state it is given.
      uint16_t expected = 0x1234;
      for (size_t i = from; i < from + length; ++i) Crc16_Update(bytes[i], expected);
      ASSERT_EQ(Crc16_Run(0x1234, bytes.data() + from, length), expected) << from << " " << length;
    }
}

}  // namespace
